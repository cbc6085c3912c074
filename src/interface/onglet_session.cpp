/*
 * Builds a plain widget; definir keeps nothing of its arguments.
 */
#include "interface/onglet_session.h"

OngletSession::OngletSession(QWidget *parent) : QWidget(parent) {}

void OngletSession::definir(const std::optional<QJsonObject> &, const std::optional<Profil> &, bool)
{
}
