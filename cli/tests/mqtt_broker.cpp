/*
 * Runs Mosquitto and its command line clients as child processes, so that tests can publish,
 * subscribe and restart against a real broker. The broker's constructor makes a temporary folder
 * with passwords and certificates, Start writes a configuration for a fresh port, launches the
 * broker and opens the relay to it, and Stop closes both but leaves the folder, so that a later
 * Start finds the saved sessions. A subscriber lets mosquitto_sub write to a file in that folder
 * and parses the whole file again at each question. It keeps a reference to the broker, which must
 * therefore outlive it.
 */
#include "cli/tests/mqtt_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/support/child_argv.h"

namespace {

constexpr int kStartWaitMs = 10000;
constexpr int kStopWaitMs = 10000;
constexpr int kPollMs = 20;
// Starts at a new port after the broker found its port taken.
constexpr int kStartAttempts = 5;
// The broker's log line once every listener is open.
constexpr char kRunningLine[] = " running\n";

using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point since) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// A port nobody has bound now; another program may bind it before the
// broker does, which then ends (see Start).
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the kernel picks a free one; getsockname then tells which, and
  // closing the socket releases it for the broker.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Searching on from at + 1 also counts overlapping finds: "aa" is twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The server certificate's names and dates, by what it is made to be.
struct CertificateMaking {
  ServerCertificate certificate;
  const char* names;  // its subjectAltName
  const char* dates;  // options of openssl ca
};
constexpr CertificateMaking kCertificates[] = {
    {ServerCertificate::kValid, "IP:127.0.0.1", "-days 2"},
    {ServerCertificate::kOtherHost, "DNS:zv3-other.example", "-days 2"},
    {ServerCertificate::kExpired, "IP:127.0.0.1",
     "-startdate 20200101000000Z -enddate 20200102000000Z"},
};

// The test's CA, another CA, and the server certificate that the first
// signed, through openssl ca: only it sets dates in the past.
bool MakeCertificates(const std::string& folder, ServerCertificate certificate) {
  // Falls back on the valid certificate's row if no row matches.
  const CertificateMaking* making = &kCertificates[0];
  for (const CertificateMaking& row : kCertificates)
    if (row.certificate == certificate) making = &row;
  const std::string openssl = std::string(ZV3_OPENSSL) + " ";
  // -nodes leaves the keys without a passphrase, so neither openssl ca nor the broker stops to ask
  // for one.
  const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
  const std::string in = folder + "/";
  // openssl ca wants its database and serial files to exist beforehand; an empty database is one
  // that has issued nothing yet.
  std::ofstream(in + "index.txt");
  std::ofstream(in + "serial") << "01\n";
  std::ofstream(in + "ca.cnf") << "[ca]\ndefault_ca = test\n"
                               << "[test]\ndatabase = " << in << "index.txt\n"
                               << "new_certs_dir = " << folder << "\nserial = " << in
                               << "serial\ndefault_md = sha256\npolicy = any\n"
                               << "x509_extensions = server\n"
                               << "[any]\ncommonName = supplied\n"
                               << "[server]\nsubjectAltName = " << making->names << "\n";
  const auto makeCa = [&](const std::string& name, const char* subject) {
    return Run(openssl + "req -x509 " + key + "-keyout " + in + name + ".key -out " + in + name +
               ".crt -days 2 -subj /CN=" + subject + " 2>/dev/null");
  };
  // The order matters: signing needs both ca.crt with its key and server.csr. The first command
  // that fails ends the chain and makes the result false.
  return makeCa("ca", "zv3-test-ca") && makeCa("other-ca", "zv3-other-ca") &&
         Run(openssl + "req " + key + "-keyout " + in + "server.key -out " + in +
             "server.csr -subj /CN=zv3-test-server 2>/dev/null") &&
         Run(openssl + "ca -batch -notext -config " + in + "ca.cnf -cert " + in +
             "ca.crt -keyfile " + in + "ca.key -in " + in + "server.csr -out " + in +
             "server.crt " + making->dates + " 2>/dev/null");
}

std::string Unhex(const std::string& hex) {
  std::string bytes;
  // Two digits make a byte, so "7a76" gives "zv"; an odd digit at the end is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

}  // namespace

ChildProgram::ChildProgram(const std::vector<std::string>& args, const std::string& outPath) {
  std::vector<std::string> command = args;
  // Built before the fork, because a child of a program with several threads should not allocate
  // memory before its exec.
  std::vector<char*> argv = ArgvOf(command);
  pid = fork();
  if (pid == 0) {
    // Appends, so that the output of a restarted broker follows that of its earlier runs.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and the buffered output that
    // the child inherited from the test.
    _exit(127);
  }
}

ChildProgram::~ChildProgram() { Stop(); }

int ChildProgram::Stop() {
  if (pid <= 0) return -1;
  kill(pid, SIGTERM);
  const Clock::time_point start = Clock::now();
  int status = 0;
  // waitpid gives 0 while the child still runs. Once it has ended, this call also reaps it, so its
  // status can be had only here.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (ElapsedMs(start) > kStopWaitMs) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  // Forgets the reaped process, since the system may give its number to another one; a second Stop
  // then returns -1 without a signal.
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Not a mere query: it reaps a child that has ended and drops its status, after which Stop returns
// -1.
bool ChildProgram::Running() {
  if (pid <= 0) return false;
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == 0) return true;
  pid = -1;
  return false;
}

MqttBroker::MqttBroker(const BrokerSetup& setup) : setup(setup) {
  char pattern[] = "/tmp/zv3-broker-XXXXXX";
  // mkdtemp puts the folder's real name into pattern. On failure folder_ stays empty, which makes
  // Start return false and the destructor remove nothing.
  if (mkdtemp(pattern) == nullptr) return;
  folder_ = pattern;
  if (!setup.user.empty()) {
    Run(std::string(ZV3_MOSQUITTO_PASSWD) + " -c -b " + folder_ + "/passwords " + setup.user + " " +
        setup.password);
  }
  // True only if openssl made all the certificates; WriteConfig names the certificate files by
  // this, not by setup.tls.
  tls = setup.tls && MakeCertificates(folder_, setup.certificate);
}

void MqttBroker::WriteConfig(int port) const {
  // As whoever runs the test: the broker gives up root for a user that may
  // not be there, which then could not write its folder.
  const passwd* user = getpwuid(geteuid());
  // Opening truncates the file, so each attempt of Start replaces the configuration with the old
  // port. The persistence folder stays the same, which carries sessions over a restart.
  std::ofstream config(folder_ + "/mosquitto.conf");
  config << "listener " << port << " 127.0.0.1\n"
         << "persistence true\n"
         << "persistence_location " << folder_ << "/\n"
         << "log_dest file " << folder_ << "/broker.log\n"
         << "log_type all\n"
         << "user " << (user ? user->pw_name : "nobody") << "\n";
  if (setup.user.empty()) {
    config << "allow_anonymous true\n";
  } else {
    config << "allow_anonymous false\npassword_file " << folder_ << "/passwords\n";
  }
  if (tls) {
    config << "cafile " << folder_ << "/ca.crt\n"
           << "certfile " << folder_ << "/server.crt\n"
           << "keyfile " << folder_ << "/server.key\n";
  }
}

MqttBroker::~MqttBroker() {
  // The broker saves its state into the folder when it ends, so it has to be gone before the
  // folder is removed.
  Stop();
  if (!folder_.empty()) Run("rm -rf " + folder_);
}

bool MqttBroker::Start() {
  if (folder_.empty() || !relay_.ok()) return false;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    const int port = FreePort();
    WriteConfig(port);
    // Counted before the launch, since the log keeps the lines of earlier runs: after two runs
    // this is 2, and the new broker is up when the count differs from 2.
    const size_t runs = Count(Log(), kRunningLine);
    broker = std::make_unique<ChildProgram>(
        std::vector<std::string>{ZV3_MOSQUITTO, "-c", folder_ + "/mosquitto.conf"},
        folder_ + "/broker.out");
    // Its own log tells that its listener is open: a listener on the port
    // may be another program's.
    const Clock::time_point start = Clock::now();
    // Ends in one of two ways: the new line came, or the broker ended, as it does when its port
    // was taken. The latter leads to another attempt with another port.
    while (broker->Running() && Count(Log(), kRunningLine) == runs) {
      if (ElapsedMs(start) > kStartWaitMs) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    if (broker->Running()) {
      relay_.Open(port);
      return true;
    }
  }
  return false;
}

void MqttBroker::Stop() {
  // The relay goes first, so that clients find no way in while the broker shuts down. Resetting
  // the pointer then runs ChildProgram's destructor, which waits for the end.
  relay_.Close();
  broker.reset();
}

std::string MqttBroker::Url(const std::string& prefix) const {
  return std::string(setup.tls ? "mqtts" : "mqtt") + "://127.0.0.1:" + std::to_string(port()) +
         "/" + prefix;
}

std::vector<std::string> MqttBroker::ClientArgs() const {
  // The port is the relay's, so the same options still fit after a restart. Ready passes them to
  // mosquitto_pub as well.
  std::vector<std::string> args = {"-h", "127.0.0.1", "-p", std::to_string(port())};
  if (!setup.user.empty()) args.insert(args.end(), {"-u", setup.user, "-P", setup.password});
  if (setup.tls) args.insert(args.end(), {"--cafile", caFile()});
  return args;
}

std::string MqttBroker::Log() const {
  // Before the first run there is no such file, and the result is an empty string, in which Start
  // counts 0 runs.
  std::ifstream file(folder_ + "/broker.log");
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

MqttSubscriber::MqttSubscriber(const MqttBroker& broker, const std::string& topic,
                               const std::string& sessionId)
    : broker(broker), filter(topic) {
  // Counts through the whole test program, so that no two subscribers share an output file, even
  // with the same topic or session.
  static int count = 0;
  outPath = broker.folder() + "/sub" + std::to_string(++count) + ".txt";
  std::vector<std::string> args = {ZV3_MOSQUITTO_SUB};
  for (const std::string& arg : broker.ClientArgs())
    args.push_back(arg);
  // One line for each message: time, retained flag, topic and payload in hex, the order in which
  // Messages reads them. Hex keeps a payload with blanks or line breaks in a single field.
  args.insert(args.end(), {"-t", topic, "-q", "1", "-F", "%U %r %t %x"});
  // -c turns off the clean session, which makes the broker keep the session under the id given by
  // -i.
  if (!sessionId.empty()) args.insert(args.end(), {"-i", sessionId, "-c"});
  program = std::make_unique<ChildProgram>(args, outPath);
}

MqttSubscriber::~MqttSubscriber() = default;

bool MqttSubscriber::Ready() {
  // Replaces the closing '#': "a/#" gives "a/zv3-probe", which the filter matches.
  const std::string probe = filter.substr(0, filter.size() - 1) + "zv3-probe";
  const Clock::time_point start = Clock::now();
  while (ElapsedMs(start) < kStartWaitMs) {
    std::string command = ZV3_MOSQUITTO_PUB;
    for (const std::string& arg : broker.ClientArgs())
      command += " " + arg;
    // Published anew in each round, because a probe sent before the subscription exists is not
    // kept for it. Probes that arrive stay in the file, so Messages returns them too.
    Run(command + " -t " + probe + " -m probe -q 1");
    if (WaitFor(
            [&](const std::vector<ArrivedMessage>& all) {
              for (const ArrivedMessage& m : all)
                if (m.topic == probe) return true;
              return false;
            },
            500))
      return true;
  }
  return false;
}

std::vector<ArrivedMessage> MqttSubscriber::Messages() const {
  std::vector<ArrivedMessage> messages;
  std::ifstream file(outPath);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    ArrivedMessage message;
    std::string retained, hex;
    // Skips a line that lacks one of the first three fields, such as one that is only partly
    // written yet.
    if (!(fields >> message.at >> retained >> message.topic)) continue;
    // Read apart from the others because it may be missing: a message with an empty payload is
    // still a message.
    fields >> hex;
    message.retained = retained == "1";
    message.payload = Unhex(hex);
    messages.push_back(message);
  }
  return messages;
}

std::vector<ArrivedMessage> MqttSubscriber::Messages(const std::string& leaf) const {
  std::vector<ArrivedMessage> found;
  for (ArrivedMessage& message : Messages()) {
    const std::string& topic = message.topic;
    // Compares the end of the text, not a topic level: "temp" also finds "a/xtemp", while "/temp"
    // finds only the level of that name.
    if (topic.size() >= leaf.size() &&
        topic.compare(topic.size() - leaf.size(), leaf.size(), leaf) == 0)
      found.push_back(std::move(message));
  }
  return found;
}

bool MqttSubscriber::WaitFor(const std::function<bool(const std::vector<ArrivedMessage>&)>& done,
                             int waitMs) const {
  const Clock::time_point start = Clock::now();
  for (;;) {
    // Asked before the time is looked at, so even a wait of 0 ms checks once what has already
    // come.
    if (done(Messages())) return true;
    if (ElapsedMs(start) > waitMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

bool MqttSubscriber::WaitForLast(const std::string& topic, const std::string& payload,
                                 int waitMs) const {
  return WaitFor(
      [&](const std::vector<ArrivedMessage>& all) {
        // From the newest back, so only the last message on the topic decides: after "on" and then
        // "off", waiting for "on" goes on.
        for (auto m = all.rbegin(); m != all.rend(); ++m)
          if (m->topic == topic) return m->payload == payload;
        return false;
      },
      waitMs);
}
