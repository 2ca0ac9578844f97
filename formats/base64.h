#pragma once
// Base64 mesh images: a mesh travels as printable text, the base64 encoding (standard alphabet,
// "=" padding, lines of at most 76 characters each ended by one line feed) of its complete .pol
// file image. The caller frees (delete[]) every text and buffer these functions hand out.

#include <istream>
#include <ostream>

#include "mesh/indexed_mesh.h"

// Encodes every byte of in; true when all was written and out is still good. A failing output
// prints "write error at " with the output position.
bool base64Encode(std::istream &in, std::ostream &out);

// Decodes text lines of any length (a carriage return before the line feed is dropped) into out;
// true when the input ran out cleanly. A character outside the alphabet prints
// "encdec: not in base 64  at pos=... c[j]=..." and a group of four cut by the line end prints
// "encdec: group cut by the line end at pos=..."; both answer false, the bytes decoded before
// staying in out.
bool encdec(std::istream &in, std::ostream &out);

// The encoded text of n bytes, zero-terminated, in a new buffer; false (text null) on failure.
bool base64EncodeBuffer(const unsigned char *data, int n, char **text);

// Decodes a zero-terminated text into a new buffer of the text's length, handed out in every case;
// length receives the number of bytes decoded (0 on failure). True when decoding succeeded.
bool base64DecodeString(const char *text, unsigned char **buffer, int *length);

// The base64 text of the mesh's .pol image (the mesh needs indexed vertices: a CFlatMesh); true
// when the image was written and encoded.
bool writeMeshToBase64(Mesh::CBaseMesh *mesh, char **text);

// Decodes the text and reads the image into the indexed mesh (readPolImage); its answer. A text
// that is not a complete image leaves the mesh unchanged.
bool readMeshFromBase64(Mesh::CMesh<Mesh::CSTLVertex> *mesh, const char *text);
