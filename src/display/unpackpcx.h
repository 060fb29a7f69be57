// The PCX run-length decoder shared by the picture loaders and the refill of lost surfaces.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes `count` packed bytes into `output`, writing at most n bytes. Bytes the data does not reach
// keep their previous contents.
void unpackpcx(const uint8_t* packed, size_t count, uint8_t* output, int32_t n);
