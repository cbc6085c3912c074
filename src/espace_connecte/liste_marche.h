#pragma once

// The market as a model and a painted delegate: a row is measured and painted only when the
// list needs it, so ten thousand instruments cost no more widgets than ten.

#include "espace_connecte/montants.h"
#include "donnees/modeles.h"
#include "commun/theme.h"

#include <QAbstractListModel>
#include <QColor>
#include <QStyledItemDelegate>

// Row 0 is the notice on simulated prices; row i + 1 is instrument i. Every text is the one
// shown, so the model can be read instead of the pixels.
class ModeleMarche : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        RoleAvis = Qt::UserRole + 1, // bool: the notice row
        RoleTitre,                   // the name
        RoleSousTitre,               // "symbol" or "symbol · sector"
        RolePrix,                    // "1234.50"
        RoleVariation,               // "+1.50 %", or invalid without a variation
        RoleCouleurVariation,        // QColor of the variation's icon and text
        RoleIconeVariation,          // icon ligature: "arrow_drop_up", "arrow_drop_down", "remove"
    };

    static const QString texteAvis;

    using QAbstractListModel::QAbstractListModel;

    // Rows that stay are updated in place rather than reset, so the scroll position survives.
    void definir(const QList<Instrument> &instruments);
    const QList<Instrument> &instruments() const { return m_instruments; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QVariant donneeInstrument(const Instrument &instrument, int role) const;

    QList<Instrument> m_instruments;
};

// Paints the notice and the instrument cards with the list's side margins and the gaps
// between items.
class DelegueMarche : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Built once with the delegate rather than at each painting.
    struct Polices {
        static constexpr int iconeVariation = 18;
        QFont titre = policeTexte(15, 600);
        QFont sousTitre = policeTexte(12);
        QFont prix = policeChiffres(15.5, 700);
        QFont variation = policeTexte(12.5);
        QFont icone = policeIcones(iconeVariation);
        QFont avis = policeTexte(12.5);
    };

    void paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int largeurVue(const QStyleOptionViewItem &option) const;
    void peindreAvis(QPainter *peintre, const QRect &zone) const;
    void peindreInstrument(QPainter *peintre, const QRect &carte, const QModelIndex &index) const;

    Polices m_polices;
};
