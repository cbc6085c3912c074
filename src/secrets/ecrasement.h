#pragma once

// Secrets (a typed code, a card number, a request or answer that carries one) are overwritten
// where they lie before their memory is let go: freed memory keeps its bytes until it is reused.
// The writes are volatile, so the compiler may not drop them as stores to memory about to die.

#include <QByteArray>
#include <QString>

// Zeroes `taille` bytes from `debut`.
void ecraserMemoire(void *debut, qsizetype taille);

// Zeroes the whole heap allocation of `octets` (the room before and after its bytes included) and
// returns true, only when `octets` is its one owner. An allocation that another array still shares
// is that owner's, in use: it is left as it is, and so is static data (a literal, raw data), which
// has no allocation to write. The array keeps its size either way.
bool ecraserSiSeulProprietaire(QByteArray &octets);
bool ecraserSiSeulProprietaire(QString &texte);

// The same, then the array is let go (empty afterwards, whether or not it could be written).
void ecraserOctets(QByteArray &octets);
void ecraserTexte(QString &texte);

// Overwrites a text's characters where they lie in memory, then empties it. The allocation is
// scrubbed in place, without detaching, so every implicitly shared copy of it (a label's text,
// the keypad's code, a caller's copy) reads zeros afterwards: whoever must keep the text longer
// takes a deep copy. Static texts (literals) live in read-only memory and are only let go.
void ecraserTexteEtSesCopies(QString &texte);

// Grows `octets` to hold at least `capacite` bytes without leaving a copy behind: the old
// allocation is scrubbed once its bytes are in the new one. `octets` must be its one owner.
void agrandirSansTrace(QByteArray &octets, qsizetype capacite);

// Scrubs an array when it goes out of scope, however the scope is left (return or exception).
class EcraserALaSortie
{
public:
    explicit EcraserALaSortie(QByteArray &octets) : m_octets(octets) {}
    ~EcraserALaSortie() { ecraserOctets(m_octets); }
    EcraserALaSortie(const EcraserALaSortie &) = delete;
    EcraserALaSortie &operator=(const EcraserALaSortie &) = delete;

private:
    QByteArray &m_octets;
};
