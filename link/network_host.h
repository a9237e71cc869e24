// The host of a line behind the network, as its text gives it: a name, a
// dotted IPv4 address, or an IPv6 address. Pure; nothing is looked up.
#pragma once

#include <string>

#include "link/line_address_refusal.h"

// Where the host stood: inside "[...]" only an IPv6 address (with its zone
// after "%", if any), outside a name or an IPv4 address.
enum class NetworkHostForm { kNameOrIpv4, kIpv6 };

// False, with `refusal`, for a text that is no host of its form. `host`
// gets the text with names and hexadecimal digits in lower case (a zone
// keeps its case: interface names are told apart by it).
bool NetworkHostValue(const std::string& text, NetworkHostForm form, std::string& host,
                      LineAddressRefusal& refusal);

// The host as a URL writes it: an IPv6 address in brackets.
std::string NetworkHostText(const std::string& host);

// Letters A-Z as a-z, every other byte as it is: names and schemes are
// ASCII, whatever the platform's locale.
std::string AsciiLowerCase(const std::string& text);
