#pragma once
// The user's language as a primary language number: 7 German, 9 English, 10 Spanish, 12 French,
// 0 for any other.  By default it comes from the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty (its first two letters: "de", "en", "es", "fr"); a program or a test may put
// its own provider in place.

#include <functional>

namespace Platform {

constexpr int LANG_GERMAN = 7;
constexpr int LANG_ENGLISH = 9;
constexpr int LANG_SPANISH = 10;
constexpr int LANG_FRENCH = 12;

// Asked anew on every call.
int userPrimaryLanguage();

// Installs the provider (an empty one restores the environment) and returns the one before.
std::function<int()> setLanguageProvider(std::function<int()> provider);

// The language of a locale name such as "de_DE.UTF-8"; 0 for "C", "POSIX" and unknown ones.
int languageOfLocaleName(const char *name);

}  // namespace Platform
