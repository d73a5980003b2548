/*
 * kx_Decode.h - the decoder of encoded passwords.
 *
 * SQLPasswdDecode returns the decoded password as a NUL-terminated string in
 * a process-wide buffer that stays valid until the next call (calls must not
 * overlap), or NULL when the input holds a byte that is no symbol of the
 * alphabet in kx_keyset.h.  A NULL input, or one of 256 bytes or more,
 * decodes to the empty string.  Input is taken four symbols to three bytes;
 * a last group of one to three symbols decodes to the bytes FF FF FF.
 */
#ifndef KX_DECODE_H
#define KX_DECODE_H

#ifdef __cplusplus
extern "C" {
#endif

char *SQLPasswdDecode(const char *encoded);

#ifdef __cplusplus
}
#endif

#endif /* KX_DECODE_H */
