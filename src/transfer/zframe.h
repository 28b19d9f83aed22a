// ZMODEM framing: escaping, hex and binary headers, data subpackets, sent and received.
#pragma once
#include <cstddef>
#include <cstdint>

// The escape encoder; remembers the last byte it put on the line (Xs.lastSent).
// Escapes n bytes into dst (room for 2n) and returns the encoded length.
size_t EscapeBlock(uint8_t *dst, const uint8_t *src, size_t n);
void SendEscaped(uint8_t b);

void SendHexHeader(int type, const uint8_t hdr[4]);
void SendBinaryHeader(int type, const uint8_t hdr[4]);
// Returns the frame type, or ZCARRIER, ZTIMEOUT, ZERROR or ZCAN; fills hdr and Xs.rx*.
int ReceiveHeader(uint8_t hdr[4]);

void SendSubpacket(const uint8_t *data, size_t n, uint8_t end);
// Returns GOTCRCE..GOTCRCW with the count in Xs.rxCount, or a failure code.
int ReceiveSubpacket(uint8_t *buf, int limit);

// Decoded byte readers (exposed for the XMODEM/YMODEM engine and tests).
int ReadDecoded();
int ReadSevenBit();
