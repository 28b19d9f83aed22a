// What the receive thread does with each received byte: input translation, the hook chain,
// the active emulation, and the add-linefeeds rule.
#pragma once
#include <cstddef>
#include <cstdint>

// The received-character hooks, called in this order; each returns the character to show.
enum ReceiveHookSlot { HOOK_LEARNING, HOOK_WAIT_FOR_TEXT, HOOK_AUTO_DOWNLOAD, HOOK_NUMBER_DETECT,
                       RECEIVE_HOOK_COUNT };
using ReceiveHook = int (*)(int ch);

// What makes a hook cheap. on: whether the hook does anything now (null: always); a hook that is
// off is not called at all. run: the hook's form for a run of characters with no CR or LF among
// them, which does what calling the hook on each of them in order would do; only for hooks that
// return every character unchanged. quiet: how many such characters run may take before the
// hook must see one on its own (null: any number).
struct ReceiveHookForms {
    bool (*on)() = nullptr;
    void (*run)(const uint8_t *chars, size_t n) = nullptr;
    size_t (*quiet)() = nullptr;
};
void SetReceiveHook(ReceiveHookSlot slot, ReceiveHook hook, ReceiveHookForms forms = {});

// Translates, hooks and shows one received byte (and an added LF after a CR when asked). Each
// call holds the terminal's writer lock across all its bytes.
void ReceiveOne(uint8_t b);
void ReceiveBytes(const uint8_t *bytes, size_t n);

// Local echo of a typed byte, untranslated, with the same add-linefeeds rule as received bytes.
void EchoTyped(uint8_t typed);
