#pragma once

#include "secrets/ecrasement.h"

#include <QString>


// A secret text (a typed code, a full card number) held in one allocation of its own and
// scrubbed when it is replaced, cleared or destroyed. Not copyable, so no second owner can
// outlive the scrub by accident.
class TexteSecret
{
public:
    TexteSecret() = default;
    explicit TexteSecret(QString texte) { remplacer(std::move(texte)); }
    ~TexteSecret() { effacer(); }

    TexteSecret(const TexteSecret &) = delete;
    TexteSecret &operator=(const TexteSecret &) = delete;
    TexteSecret(TexteSecret &&autre) noexcept : m_texte(std::move(autre.m_texte)) {}
    TexteSecret &operator=(TexteSecret &&autre) noexcept;

    // Scrubs the text held so far, then holds the new one (copied to the heap when static).
    void remplacer(QString texte);
    void effacer() { ecraserTexteEtSesCopies(m_texte); }

    // Shares the allocation: the copies read zeros once this is scrubbed.
    const QString &texte() const { return m_texte; }
    bool estVide() const { return m_texte.isEmpty(); }
    qsizetype taille() const { return m_texte.size(); }

private:
    QString m_texte;
};
