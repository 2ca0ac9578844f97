#pragma once
// The texts the tool window shows in the user's language: ids 1 to 13 the short-key help, 14 the
// Finish button during a run, 15 the aborted skin run, 16 the Finish button.  German, English
// and Spanish, UTF-8; the language is asked anew on every call.

#include <string>

// "German", "English" or "Spanish" for the primary languages 7, 9 and 10; else empty.
std::string userLanguageName();
bool isGermanUser();
bool isSpanishUser();
// English, or neither German nor Spanish.
bool isEnglishUser();
// The text of the id in the user's language (English unless German or Spanish); empty for an id
// outside 1..16.
std::string getMessageText(int id);

// A text the tool window shows besides the table's, in German, English and Spanish.
struct CLocalText {
    const char *german, *english, *spanish;
};
// Its version in the user's language, chosen as getMessageText chooses.
const char *localText(const CLocalText &text);
