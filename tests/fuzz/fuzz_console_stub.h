// The fuzz targets are built without the console layer: painting reads every cell it is given
// (so the sanitizer sees a read past the screen) and goes nowhere.
#pragma once
#include <cstddef>
#include <cstdint>

#include "screen/console.h"

static volatile uint8_t FuzzSink;

void WriteCells(const uint8_t *buf, size_t bytes, int row, int col) {
    uint8_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum = uint8_t(sum + buf[i]);
    FuzzSink = sum;
    if (row < 0 || col < 0 || col >= 80) __builtin_trap();
}

void SetHardwareCursor(int row, int col) {
    if (row < 0 || col < 0 || col >= 80) __builtin_trap();
}

void Beep(int) {}
