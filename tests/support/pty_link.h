// PtyLink: two pseudo-terminals joined back to back, like a null-modem cable
// between two serial ports. Bytes written to one end's terminal are read
// from the other's. Each end keeps a terminal open of its own, so a user
// may open, close and reopen an end without the link noticing.
#pragma once

#include <string>
#include <thread>

class PtyLink {
 public:
  PtyLink();
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  bool ok() const { return ok_; }
  const std::string& path(int end) const { return ends_[end].path; }

  // Cuts the cable: both ends' terminals are hung up. Irreversible.
  void Cut();

 private:
  struct End {
    int master = -1;
    int keeper = -1;  // the terminal end held open by the link itself
    std::string path;
  };

  void Pump();

  End ends_[2];
  int stop_[2] = {-1, -1};
  bool ok_ = false;
  std::thread pump_;
};
