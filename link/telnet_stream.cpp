#include "link/telnet_stream.h"

using namespace telnet;

namespace {

void AppendCommand(uint8_t verb, uint8_t option, std::vector<uint8_t>& out) {
  out.insert(out.end(), {kIac, verb, option});
}

}  // namespace

void TelnetStream::Begin(std::vector<uint8_t>& out) {
  *this = TelnetStream();
  usBinary = himBinary = usComPort = Agreement::kAsked;
  AppendCommand(kWill, kBinary, out);
  AppendCommand(kDo, kBinary, out);
  AppendCommand(kWill, kComPort, out);
}

void TelnetStream::AppendData(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < count; ++i) {
    out.push_back(bytes[i]);
    if (bytes[i] == kIac) out.push_back(kIac);
  }
}

void TelnetStream::AppendComPortCommand(uint8_t command, const uint8_t* value, size_t size,
                                        std::vector<uint8_t>& out) {
  out.insert(out.end(), {kIac, kSb, kComPort, command});
  AppendData(value, size, out);
  out.insert(out.end(), {kIac, kSe});
}

bool TelnetStream::Answer(uint8_t command, std::vector<uint8_t>& value) const {
  if (command >= kCommandCount || !answered[command]) return false;
  value = comPortAnswers[command];
  return true;
}

void TelnetStream::ForgetAnswers() {
  for (uint8_t command = 0; command < kCommandCount; ++command) {
    answered[command] = false;
    comPortAnswers[command].clear();
  }
}

TelnetStream::Agreement* TelnetStream::Wanted(uint8_t verb, uint8_t option) {
  const bool ours = verb == kDo || verb == kDont;
  if (option == kBinary) return ours ? &usBinary : &himBinary;
  if (option == kComPort && ours) return &usComPort;
  return nullptr;
}

void TelnetStream::Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& answers) {
  const bool enable = verb == kWill || verb == kDo;
  const bool ours = verb == kDo || verb == kDont;
  // Our answers: WILL or WONT to what the server asks of us, DO or DONT
  // to what it offers.
  const uint8_t yes = ours ? kWill : kDo;
  const uint8_t no = ours ? kWont : kDont;
  Agreement* agreement = Wanted(verb, option);
  if (agreement == nullptr) {
    // Refused; a WONT or DONT of an option that is off needs no answer.
    if (enable) AppendCommand(no, option, answers);
    return;
  }
  const Agreement before = *agreement;
  *agreement = enable ? Agreement::kYes : Agreement::kNo;
  // Only a change that we did not ask for is answered: an answer to what
  // we asked for, or to the state held, would be taken as a new request.
  if (enable && before == Agreement::kNo) AppendCommand(yes, option, answers);
  if (!enable && before == Agreement::kYes) AppendCommand(no, option, answers);
}

void TelnetStream::EndSubnegotiation() {
  if (subOption != kComPort || sub.empty()) return;
  const uint8_t command = sub[0];
  if (command < kServerOffset || command - kServerOffset >= kCommandCount) return;
  answered[command - kServerOffset] = true;
  comPortAnswers[command - kServerOffset].assign(sub.begin() + 1, sub.end());
}

void TelnetStream::Take(const uint8_t* bytes, size_t count, std::vector<uint8_t>& data,
                        std::vector<uint8_t>& answers) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    switch (state) {
      case State::kData:
        if (byte == kIac) {
          state = State::kCommand;
        } else {
          data.push_back(byte);
        }
        break;
      case State::kCommand:
        state = State::kData;
        if (byte == kIac) {
          data.push_back(kIac);  // a doubled data byte
        } else if (byte == kWill || byte == kWont || byte == kDo || byte == kDont) {
          verb = byte;
          state = State::kOption;
        } else if (byte == kSb) {
          state = State::kSubOption;
        }
        // Any other command (NOP, a go-ahead, a break) carries no data.
        break;
      case State::kOption:
        Negotiate(verb, byte, answers);
        state = State::kData;
        break;
      case State::kSubOption:
        subOption = byte;
        sub.clear();
        state = State::kSub;
        break;
      case State::kSub:
        if (byte == kIac) {
          state = State::kSubIac;
        } else if (sub.size() < kMaxSubnegotiation) {
          sub.push_back(byte);
        }
        break;
      case State::kSubIac:
        if (byte == kIac) {
          if (sub.size() < kMaxSubnegotiation) sub.push_back(kIac);
          state = State::kSub;
        } else {
          // IAC SE ends it; any other command ends it too, unfinished.
          if (byte == kSe) EndSubnegotiation();
          state = State::kData;
        }
        break;
    }
  }
}
