#pragma once
// Notices and OK/Cancel questions, titled with the application name.
// Notices return at once; questions block the calling thread until answered.

// Shows a notice with one "OK" button.
void MBREAKT(const char* text);
// Shows a question with "OK" and "Cancel"; 1 for "OK", else 0.
int MBREAKABORT(const char* text);
// printf-style notice (at most 8 KB of text); dropped when called from inside another QLMSGBOX.
void QLMSGBOX(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style question; 1 for "OK", else 0.
int QLMSGBOXOKAY(const char* format, ...) __attribute__((format(printf, 1, 2)));
