// Inside the XMODEM and YMODEM engine: the block on the wire in both directions and the
// pieces the single-file and batch protocols share.
#pragma once
#include <cstdint>

enum : uint8_t { SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, WANTCRC = 'C', WANTG = 'G' };

// The block last read by ReadBlock; its length is Xs.rxBlockLen.
extern uint8_t BlockData[1024];

// Reads one block, waiting tenths for its first character: the block number (0-255),
// XMODEM_EOF for EOT, or -1 after a cancel or ten bad tries.
int ReadBlock(int tenths);
// Receives the data blocks of the open output file up to EOT and closes it. 0 or -1.
int ReceiveBlocks();
// Sends one block of 128 or 1024 bytes until it is acknowledged (streaming: once), each answer
// awaited answerTenths. 0 or -1; with silenceEnds, no answer at all counts as done.
int SendOneBlock(const uint8_t *data, int number, int length, int answerTenths = 600,
                 bool silenceEnds = false);
// Sends the open input file as data blocks and ends it with EOT. 0 or -1.
int SendFileBlocks();
// The YMODEM sender's wait for a start character (or a ZMODEM receiver). 0 or -1.
int WaitForReceiver();

// Drops what came in. The answer just written may still be on its way to the peer, so the
// outgoing side is left alone.
void PurgeInput();
// The sender's reader for an answer: as GetByteTx, but a burst that starts with ACK is ACK.
int ReadAnswer(int tenths);
// A short pause before a block or EOT goes out in answer to the receiver; again: the
// receiver has just asked for it a second time.
void LetReceiverSettle(bool again);
// The start or answer character, written at once.
void SendControl(uint8_t c);
