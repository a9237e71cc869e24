// The TLS side of the gateway's connection to its broker, on OpenSSL. The
// gateway's own files (the CA, its certificate and key) are loaded once,
// before the first connection, so that a fault of theirs is told as the
// gateway's own, naming the file. The broker's certificate is checked
// against the CA and the URL's host at each handshake, and the reason of a
// failure is kept: the TLS layer itself only says "certificate verify
// failed".
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "log/mqtt/mqtt_options.h"

typedef struct ssl_ctx_st SSL_CTX;

class MqttTls {
 public:
  // Null with `error`, one sentence naming the file, when a file of
  // `settings` cannot be used.
  static std::unique_ptr<MqttTls> Make(const MqttSettings& settings, std::string& error);
  ~MqttTls();
  MqttTls(const MqttTls&) = delete;
  MqttTls& operator=(const MqttTls&) = delete;

  // For one connection at a time: the library takes a reference of its own.
  SSL_CTX* Context() const { return context; }
  // What the last handshake found wrong with the broker's certificate
  // ("its certificate expired on ..."), then forgets it; empty when nothing.
  std::string TakeDistrust();

 private:
  MqttTls(SSL_CTX* context, std::string caText) : context(context), caText(std::move(caText)) {}
  static int Verify(int ok, struct x509_store_ctx_st* store);

  SSL_CTX* context;
  const std::string caText;  // where the trusted CAs come from, for the reason
  std::string host;
  std::string distrust;
};
