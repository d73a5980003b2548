/*
 * kx_Decode.h - the decoder of encoded passwords.
 *
 * SQLPasswdDecode writes the decoded password, NUL-terminated, into the
 * caller's buffer `decoded` of `size` bytes and returns it, or returns NULL
 * (the buffer untouched) when the input holds a byte that is no symbol of
 * the alphabet in kx_keyset.h, or when `size` is 0.  A NULL input, or one of
 * 256 bytes or more, decodes to the empty string.  Input is taken four
 * symbols to three bytes; a last group of one to three symbols decodes to the
 * bytes FF FF FF.  Groups that do not fit before the NUL are left out; a
 * buffer of KX_DECODED_PASSWORD_SIZE bytes holds every accepted input.  The
 * decoder keeps no state and takes no lock: calls may run on any threads.
 */
#ifndef KX_DECODE_H
#define KX_DECODE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 255 symbols make 64 groups of 3 bytes, and the NUL. */
#define KX_DECODED_PASSWORD_SIZE 193

char *SQLPasswdDecode(const char *encoded, char *decoded, size_t size);

#ifdef __cplusplus
}
#endif

#endif /* KX_DECODE_H */
