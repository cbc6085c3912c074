/*
 * Stores the message and its UTF-8 copy, whose bytes what() hands out.
 */
#include "acces_serveur/erreur_api.h"

#include <utility>

ErreurApi::ErreurApi(QString message, bool reessayable, std::optional<int> statut)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_reessayable(reessayable), m_statut(statut)
{
}
