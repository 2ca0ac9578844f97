/*
 * Maps locale names to primary language numbers and finds the user's language from an installed
 * provider or, without one, from the locale environment variables. The provider is kept in a
 * function-local static guarded by a mutex. userPrimaryLanguage copies it under the lock and calls
 * it after the lock is released, so a provider may call setLanguageProvider itself without
 * blocking on the mutex it holds.
 */
#include "platform/language.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace Platform {

namespace {

std::mutex &providerMutex()
{
    static std::mutex m;
    return m;
}

std::function<int()> &installedProvider()
{
    static std::function<int()> p;
    return p;
}

int languageOfEnvironment()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        // An empty value is skipped just like an unset one, so the next variable in the list
        // decides.
        if (value != nullptr && *value != 0)
            return languageOfLocaleName(value);
    }
    return 0;
}

}  // namespace

int languageOfLocaleName(const char *name)
{
    // Only the first two letters count, and a third character must end them: "de_DE.UTF-8" and
    // "de" give German, while "deu" and "C" give 0.
    if (name == nullptr || std::strlen(name) < 2 || (name[2] != 0 && name[2] != '_' && name[2] != '.' && name[2] != '@'))
        return 0;
    const struct {
        const char *code;
        int language;
    } table[] = {{"de", LANG_GERMAN}, {"en", LANG_ENGLISH}, {"es", LANG_SPANISH}, {"fr", LANG_FRENCH}};
    for (const auto &entry : table)
        if (std::strncmp(name, entry.code, 2) == 0)
            return entry.language;
    return 0;
}

int userPrimaryLanguage()
{
    std::function<int()> provider;
    {
        std::lock_guard<std::mutex> lock(providerMutex());
        provider = installedProvider();
    }
    return provider ? provider() : languageOfEnvironment();
}

std::function<int()> setLanguageProvider(std::function<int()> provider)
{
    std::lock_guard<std::mutex> lock(providerMutex());
    // Moving out leaves the slot empty for a moment, but the lock keeps any reader from seeing
    // that state.
    std::function<int()> previous = std::move(installedProvider());
    installedProvider() = std::move(provider);
    return previous;
}

}  // namespace Platform
