#pragma once

// The code trees of the layer III Huffman tables (see the .cpp for their
// layout). Tables 16 to 23 share kHuffmanTree16 and 24 to 31 kHuffmanTree24.

#include <cstdint>

extern const int16_t kHuffmanTree1[7];
extern const int16_t kHuffmanTree2[17];
extern const int16_t kHuffmanTree3[17];
extern const int16_t kHuffmanTree5[31];
extern const int16_t kHuffmanTree6[31];
extern const int16_t kHuffmanTree7[71];
extern const int16_t kHuffmanTree8[71];
extern const int16_t kHuffmanTree9[71];
extern const int16_t kHuffmanTree10[127];
extern const int16_t kHuffmanTree11[127];
extern const int16_t kHuffmanTree12[127];
extern const int16_t kHuffmanTree13[511];
extern const int16_t kHuffmanTree15[511];
extern const int16_t kHuffmanTree16[511];
extern const int16_t kHuffmanTree24[511];
extern const int16_t kCount1TreeA[31];
extern const int16_t kCount1TreeB[31];
