/*
 * Scrubs the text held so far before taking another, moved or given.
 */
#include "secrets/texte_secret.h"

#include <utility>

TexteSecret &TexteSecret::operator=(TexteSecret &&autre) noexcept
{
    // Without this test, a move onto itself would scrub the text to keep.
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
