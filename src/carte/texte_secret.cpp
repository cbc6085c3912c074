#include "carte/texte_secret.h"

#include "acces_serveur/ecrasement.h"

#include <utility>

void ecraser(QString &texte)
{
    auto &donnees = texte.data_ptr();
    // Only heap data has a header; a literal or raw data has none and cannot be written.
    if (donnees.d_ptr() != nullptr) {
        char16_t *debut = donnees.data() - donnees.freeSpaceAtBegin();
        const qsizetype caracteres = donnees.freeSpaceAtBegin() + donnees.size + donnees.freeSpaceAtEnd();
        ecraserMemoire(debut, caracteres * qsizetype(sizeof(char16_t)));
    }
    texte = QString();
}

TexteSecret &TexteSecret::operator=(TexteSecret &&autre) noexcept
{
    // Moving onto itself would otherwise scrub the text being kept.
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
