/*
 * Turns the --mqtt options into settings the client can use, or into one sentence that says why
 * not. MqttRules checks each option by itself as the command line is parsed; ResolveMqtt then
 * checks them against each other, reads the files and fills in the defaults. The URL is parsed at
 * both stages by MqttUrlValue, which splits it into scheme, host, port and topic prefix and
 * refuses user information.
 */
#include "log/mqtt/mqtt_options.h"

#include "cmdline/number_value.h"
#include "cmdline/option_values.h"
#include "platform/program_file.h"

namespace {

struct Scheme {
  const char* prefix;
  bool tls;
  uint16_t port;
};
constexpr Scheme kSchemes[] = {{"mqtt://", false, kMqttPort}, {"mqtts://", true, kMqttTlsPort}};

// MQTT's wildcards, and its level separator where a single level is meant.
bool HasWildcard(const std::string& text) { return text.find_first_of("+#") != std::string::npos; }

bool PrefixValue(const std::string& prefix, std::string& why) {
  if (prefix.empty()) {
    why = "the URL names no topic prefix: give it after the host, as in mqtt://HOST/plant/line1";
    return false;
  }
  // Wildcards belong to subscriptions; MQTT forbids them in a topic that is published to.
  if (HasWildcard(prefix)) {
    why = "the topic prefix " + Quoted(prefix) + " holds a wildcard (+ or #)";
    return false;
  }
  if (prefix.back() == '/' || prefix.find("//") != std::string::npos) {
    why = "the topic prefix " + Quoted(prefix) + " has an empty level";
    return false;
  }
  return true;
}

// Leaves url.port alone when the text gives none, so the caller must have set the scheme's default
// before.
bool HostAndPort(const std::string& text, MqttUrl& url, std::string& why) {
  // After the host: nothing, or ':' and the port.
  std::string rest;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) {
      why = "the IPv6 address in " + Quoted(text) + " lacks its ']'";
      return false;
    }
    // The brackets are dropped: [fd00::1]:8883 gives the host fd00::1 and the rest :8883.
    // BrokerText puts them back for messages.
    url.host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
  } else {
    // The first colon ends the host, so an IPv6 address without brackets is refused: fd00::1 is
    // cut into fd00 and ::1, and :1 is not a port number.
    const size_t colon = text.find(':');
    url.host = text.substr(0, colon);
    if (colon != std::string::npos) rest = text.substr(colon);
  }
  if (url.host.empty()) {
    why = "the URL names no host";
    return false;
  }
  if (rest.empty()) return true;
  uint64_t port = 0;
  if (rest.front() != ':' || !ParseWhole(rest.substr(1), 1, UINT16_MAX, port)) {
    why = Quoted(rest) + " after the host is not ':' and a port (1-65535)";
    return false;
  }
  // Loses nothing, since the port was held to 1-65535 above.
  url.port = uint16_t(port);
  return true;
}

// Whether `path` can be read within `limit`; `what` names it in `error`,
// with the system's reason.
bool Readable(const std::string& path, const char* what, size_t limit, std::string& contents,
              std::string& error) {
  std::string why;
  if (ReadWholeFile(path, limit, contents, why) == FileRead::kRead) return true;
  error = "the " + std::string(what) + " " + Quoted(path) + " cannot be read: " + why;
  return false;
}

// The first line of the file, without its line end.
bool PasswordOf(const std::string& path, std::string& password, std::string& error) {
  if (!Readable(path, "password file", kSettingsFileLimit, password, error)) return false;
  // Without a line feed find gives npos, and the whole text is the password. A file with Windows
  // line ends leaves a carriage return, which goes next: abc\r\n becomes abc. An empty first line
  // gives an empty password, which ResolveMqtt still counts as given.
  password = password.substr(0, password.find('\n'));
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

// The id becomes one level of the gateway's status topic, PREFIX/gateway/ID/status, so a slash
// would add a level and a wildcard would make the topic invalid.
bool ClientIdValue(const std::string& text, std::string& id, std::string& why) {
  if (text.empty() || HasWildcard(text) || text.find('/') != std::string::npos) {
    why = Quoted(text) + " is not a client id: it names a topic level, so it must not be empty " +
          "or hold /, + or #";
    return false;
  }
  id = text;
  return true;
}

// A URL's user information (user:password@ before the host) is never
// taken nor told: a password there would be seen by every user of the
// machine, and echoing it in a message would spread it to logs.
bool HoldsUserInfo(const std::string& text) { return text.find('@') != std::string::npos; }

// Tells a bare user name from a user with a password by the colon, and repeats neither in the
// message.
std::string UserInfoRefusal(const std::string& userInfo) {
  const std::string options = "give the user with --mqtt-user";
  if (userInfo.find(':') == std::string::npos)
    return "the URL names a user before its host: " + options + " instead";
  return std::string(
             "the URL holds a password, which the command line shows to every user of "
             "the machine: ") +
         options + ", and the password in " + kMqttPasswordVariable +
         " or the first line of --mqtt-password-file";
}

// Parses only to refuse a bad URL along with its option. The options keep the text, and
// ResolveMqtt parses it again.
bool UrlText(const std::string& text, std::string& url, std::string& why) {
  MqttUrl parsed;
  if (!MqttUrlValue(text, parsed, why)) return false;
  url = text;
  return true;
}

}  // namespace

// On false `url` may be partly filled, as it is reset once the scheme is known and then set piece
// by piece; use it only after true.
bool MqttUrlValue(const std::string& text, MqttUrl& url, std::string& why) {
  for (const Scheme& scheme : kSchemes) {
    const std::string prefix = scheme.prefix;
    // Compares exactly, so a scheme in capitals is not recognised.
    if (text.compare(0, prefix.size(), prefix) != 0) continue;
    url = MqttUrl();
    url.tls = scheme.tls;
    url.port = scheme.port;
    const std::string rest = text.substr(prefix.size());
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    // The last @ is the one before the host, since a password may hold an @ itself.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
      why = UserInfoRefusal(authority.substr(0, at));
      return false;
    }
    if (!HostAndPort(authority, url, why)) return false;
    // A URL without a slash after the host, and one that ends with that slash, both give an empty
    // prefix, which PrefixValue refuses.
    url.prefix = slash == std::string::npos ? "" : rest.substr(slash + 1);
    return PrefixValue(url.prefix, why);
  }
  // Without a known scheme the text was not split into parts, so an @ anywhere in it is enough to
  // keep it out of the message.
  why = (HoldsUserInfo(text) ? std::string("the URL") : Quoted(text)) +
        " is not an MQTT URL: mqtt://HOST[:PORT]/PREFIX or mqtts://...";
  return false;
}

std::string BrokerText(const MqttUrl& url) {
  // Only an IPv6 address can hold a colon here, as HostAndPort cuts any other host at its first
  // one.
  const bool v6 = url.host.find(':') != std::string::npos;
  return (v6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
}

// Both kinds of slash end a directory, so /dev/ttyUSB0 gives ttyUSB0 and \\.\COM3 gives COM3. The
// port's name keeps two logs on one machine apart; a broker drops the older of two connections
// that share a client id.
std::string DefaultClientId(const std::string& hostName, const std::string& port) {
  const size_t cut = port.find_last_of("/\\");
  std::string id = "zv3-" + (hostName.empty() ? std::string("host") : hostName) + "-" +
                   (cut == std::string::npos ? port : port.substr(cut + 1));
  // Works byte by byte, so a letter that takes two bytes in UTF-8 becomes two underscores. The
  // result would also pass ClientIdValue, as no slash or wildcard is left.
  for (char& c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (!plain) c = '_';
  }
  return id;
}

bool ResolveMqtt(const MqttOptions& options, const std::string& port,
                 const MqttEnvironment& environment, MqttSettings& settings, std::string& error) {
  // The password's environment variable is not counted: it may be set for the whole machine while
  // this log uses no MQTT. A new option has to be added here, or it would be ignored silently
  // without --mqtt.
  const bool others = !options.ca.empty() || !options.cert.empty() || !options.key.empty() ||
                      !options.user.empty() || !options.passwordFile.empty() ||
                      !options.clientId.empty() || options.discovery;
  // No MQTT at all is a success that leaves `settings` untouched, so the caller has to look at the
  // URL to know whether they mean anything.
  if (options.url.empty()) {
    if (others) error = "the MQTT options go with --mqtt URL";
    return !others;
  }
  if (!MqttBuiltIn()) {
    error =
        "this build has no MQTT client: run zv3 log --mqtt on a Linux gateway of the line "
        "(--prometheus works here)";
    return false;
  }
  settings = MqttSettings();
  if (!MqttUrlValue(options.url, settings.url, error)) return false;
  const bool tlsFiles = !options.ca.empty() || !options.cert.empty() || !options.key.empty();
  if (tlsFiles && !settings.url.tls) {
    error = "--mqtt-ca, --mqtt-cert and --mqtt-key go with an mqtts:// URL";
    return false;
  }
  // True when just one of the two is given.
  if (options.cert.empty() != options.key.empty()) {
    error = "a client certificate needs both --mqtt-cert and --mqtt-key";
    return false;
  }
  // Read only to find a missing or oversized file early, with the system's reason. The text is
  // thrown away; the settings carry the paths, and the TLS setup reads the files again.
  std::string contents;
  if (!options.ca.empty() && !Readable(options.ca, "CA file", kMqttTlsFileLimit, contents, error))
    return false;
  if (!options.cert.empty() &&
      !Readable(options.cert, "certificate file", kMqttTlsFileLimit, contents, error))
    return false;
  if (!options.key.empty() &&
      !Readable(options.key, "key file", kMqttTlsFileLimit, contents, error))
    return false;
  // The file wins over the environment variable, which is not looked at when both are there.
  if (!options.passwordFile.empty()) {
    std::string password;
    if (!PasswordOf(options.passwordFile, password, error)) return false;
    settings.password = password;
  } else {
    settings.password = environment.password;
  }
  // Tests whether there is a password, not whether it holds text, so an empty one needs a user
  // too. MQTT 3.1.1 does not allow a password without a user name.
  if (settings.password && options.user.empty()) {
    error = std::string("a password (") +
            (options.passwordFile.empty() ? kMqttPasswordVariable : "--mqtt-password-file") +
            ") needs --mqtt-user";
    return false;
  }
  settings.ca = options.ca;
  settings.cert = options.cert;
  settings.key = options.key;
  settings.user = options.user;
  settings.clientId =
      options.clientId.empty() ? DefaultClientId(environment.hostName, port) : options.clientId;
  settings.discovery = options.discovery;
  return true;
}

cmdline::Rules<MqttOptions> MqttRules() {
  cmdline::Rules<MqttOptions> rules;
  rules.push_back(cmdline::Valued("mqtt", "URL", &MqttOptions::url, UrlText,
                                  "publish to the broker at mqtt://HOST[:PORT]/PREFIX\n"
                                  "(port 1883) or mqtts://... (TLS, port 8883): each\n"
                                  "reading to PREFIX/SERIAL/reading, and the unit's\n"
                                  "status and info, retained. Readings wait in memory\n"
                                  "while the broker is away"));
  // Must directly follow the first push_back: back() is then the --mqtt rule, and the heading
  // stands above the whole group in the help.
  rules.back().heading =
      std::string("\nMQTT") + (MqttBuiltIn() ? "" : " (not in this build)") + ":\n";
  rules.push_back(cmdline::Valued("mqtt-ca", "FILE", &MqttOptions::ca, FileNameValue,
                                  "check the broker's certificate against the CA in FILE\n"
                                  "(default: the system's CA store)"));
  rules.push_back(cmdline::Valued("mqtt-cert", "FILE", &MqttOptions::cert, FileNameValue,
                                  "a client certificate, with --mqtt-key"));
  rules.push_back(
      cmdline::Valued("mqtt-key", "FILE", &MqttOptions::key, FileNameValue, "its private key"));
  rules.push_back(cmdline::Valued("mqtt-user", "NAME", &MqttOptions::user, FileNameValue,
                                  std::string("log in as NAME, with the password from ") +
                                      kMqttPasswordVariable + "\nor --mqtt-password-file"));
  rules.push_back(cmdline::Valued("mqtt-password-file", "FILE", &MqttOptions::passwordFile,
                                  FileNameValue, "the password: the first line of FILE"));
  rules.push_back(cmdline::Valued("mqtt-client-id", "ID", &MqttOptions::clientId, ClientIdValue,
                                  "the client id (default zv3-HOSTNAME-PORTNAME)"));
  rules.push_back(cmdline::Switch("mqtt-discovery", &MqttOptions::discovery,
                                  "also publish Home Assistant discovery configs, retained,\n"
                                  "under homeassistant/sensor/"));
  return rules;
}
