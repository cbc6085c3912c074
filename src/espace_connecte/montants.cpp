#include "espace_connecte/montants.h"

#include <cmath>

namespace {

const QChar espaceFineInsecable(0x202F);
const QChar signeMoins(0x2212);
const QString tiretCadratin = QStringLiteral("—");

// 2^63: from here on the whole part no longer fits a 64-bit integer, so the writing would be
// made of rounding noise; such an amount is shown as a dash instead.
constexpr double limiteEntiere = 9223372036854775808.0;

// Digits in groups of three from the right, so "1234567" reads "1 234 567".
QString grouper(const QString &chiffres)
{
    QString groupes;
    groupes.reserve(chiffres.size() + chiffres.size() / 3);
    const qsizetype tete = chiffres.size() % 3 == 0 ? 3 : chiffres.size() % 3;
    for (qsizetype i = 0; i < chiffres.size(); ++i) {
        if (i >= tete && (i - tete) % 3 == 0)
            groupes += espaceFineInsecable;
        groupes += chiffres.at(i);
    }
    return groupes;
}

bool enFrancsCfa(const QString &devise)
{
    return devise.trimmed().toUpper() == QLatin1String("XAF");
}

} // namespace

QString montant(const QString &devise, double valeur)
{
    if (!std::isfinite(valeur) || std::abs(valeur) >= limiteEntiere)
        return tiretCadratin;
    // Decided before rounding, so -0.004 keeps its sign and -0.0 gets none.
    const QString signe = valeur < 0 ? QString(signeMoins) : QString();
    const double grandeur = std::abs(valeur);
    if (enFrancsCfa(devise)) {
        // std::round rounds halves away from zero.
        const auto entiers = static_cast<qint64>(std::round(grandeur));
        return signe + grouper(QString::number(entiers)) + QStringLiteral(" FCFA");
    }
    auto entiers = static_cast<qint64>(grandeur);
    auto centimes = static_cast<qint64>(std::round((grandeur - static_cast<double>(entiers)) * 100));
    if (centimes == 100) {
        ++entiers;
        centimes = 0;
    }
    return signe + grouper(QString::number(entiers)) + QLatin1Char(',')
           + QStringLiteral("%1").arg(centimes, 2, 10, QLatin1Char('0')) + QStringLiteral(" €");
}

QString quantite(double valeur)
{
    if (!std::isfinite(valeur))
        return tiretCadratin;
    return valeur == std::round(valeur) ? fixe(valeur, 0) : fixe(valeur, 2);
}

QString fixe(double valeur, int decimales)
{
    if (!std::isfinite(valeur))
        return tiretCadratin;
    // Negative zero would otherwise be written "-0.00".
    return QString::number(valeur == 0 ? 0.0 : valeur, 'f', decimales);
}
