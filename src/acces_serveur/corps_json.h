#pragma once

// The request bodies the client writes itself: compact JSON objects whose members keep the order
// given (QJsonObject sorts its keys), written where a code can be scrubbed afterwards.

#include <QByteArray>
#include <QStringView>

#include <initializer_list>
#include <utility>
#include <variant>

// A text member's value, or a flag. Texts are read where they lie: a code never passes through
// a QJsonValue, whose own copy would be Qt's to free unscrubbed.
using ValeurCorps = std::variant<QStringView, bool>;

// The object written in one allocation sized for the worst case, exactly as QJsonDocument writes
// it compact (the same escapes, an unpaired surrogate as "\uXXXX"): its only copy is the one the
// caller scrubs.
QByteArray objetOrdonne(std::initializer_list<std::pair<QStringView, ValeurCorps>> membres);
