#include "carte/texte_secret.h"

#include <utility>

void ecraser(QString &texte)
{
    auto &donnees = texte.data_ptr();
    // Only heap data has a header; a literal or raw data has none and cannot be written.
    if (donnees.d_ptr() != nullptr) {
        // Volatile stores: the compiler may not drop writes to memory about to be freed.
        volatile char16_t *caractere = const_cast<char16_t *>(donnees.data());
        const qsizetype jusqua = donnees.size + donnees.freeSpaceAtEnd();
        for (qsizetype i = 0; i < jusqua; ++i)
            caractere[i] = 0;
    }
    texte = QString();
}

TexteSecret &TexteSecret::operator=(TexteSecret &&autre) noexcept
{
    if (this != &autre) {
        effacer();
        m_texte = std::exchange(autre.m_texte, QString());
    }
    return *this;
}

void TexteSecret::remplacer(QString texte)
{
    effacer();
    if (texte.data_ptr().d_ptr() == nullptr && !texte.isEmpty())
        texte = QString(texte.constData(), texte.size()); // a literal: our own heap copy
    m_texte = std::move(texte);
}
