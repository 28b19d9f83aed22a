#include "vrmodem/telnet.h"

// Placeholder: passes data through untouched until the real negotiation lands.
TelnetClient::TelnetClient(int rows, int columns) : rows_(rows), columns_(columns) {}
std::string TelnetClient::Greeting() { return {}; }
void TelnetClient::FromNetwork(const uint8_t *bytes, size_t n, std::string &data, std::string &)
{
    data.append(reinterpret_cast<const char *>(bytes), n);
}
void TelnetClient::ToNetwork(const uint8_t *bytes, size_t n, std::string &out)
{
    out.append(reinterpret_cast<const char *>(bytes), n);
}
bool TelnetClient::RemoteEchoes() const { return false; }
bool TelnetClient::BinaryOut() const { return true; }
bool TelnetClient::BinaryIn() const { return true; }
