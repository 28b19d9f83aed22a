// What the receive thread does with each received byte: input translation, the hook chain,
// the active emulation, and the add-linefeeds rule.
#pragma once
#include <cstddef>
#include <cstdint>

// The received-character hooks, called in this order; each returns the character to show.
enum ReceiveHookSlot { HOOK_LEARNING, HOOK_WAIT_FOR_TEXT, HOOK_AUTO_DOWNLOAD, HOOK_NUMBER_DETECT,
                       RECEIVE_HOOK_COUNT };
using ReceiveHook = int (*)(int ch);
void SetReceiveHook(ReceiveHookSlot slot, ReceiveHook hook);

// Translates, hooks and shows one received byte (and an added LF after a CR when asked). Each
// call holds the terminal's writer lock across all its bytes.
void ReceiveOne(uint8_t b);
void ReceiveBytes(const uint8_t *bytes, size_t n);

// Local echo of a typed byte, untranslated, with the same add-linefeeds rule as received bytes.
void EchoTyped(uint8_t typed);
