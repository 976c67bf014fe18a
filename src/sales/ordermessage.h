#pragma once
// The note a shop's order sends to the operators of the warehouse that is to
// deliver it ("Прати порака" on the orders' colour and size sub-tab).

#include "shell/notifications.h"

#include <QList>
#include <QString>

namespace kovra::sales {

struct OrderMessage {
    QString subject;
    QString text;
};
// The subject and text naming the ordering shop `mag2` and its description.
OrderMessage orderMessage(const QString& mag2, const QString& magOpis);
// The operators it goes to: those of warehouse group `mag` (grm2) that
// hold the salesperson's mark r10, in the list's order.
QList<shell::NoteOperator> orderMessageRecipients(const QList<shell::NoteOperator>& operators, const QString& mag);
// The status text after sending: "Пратена порака на " and each recipient's
// name followed by ", ".
QString orderMessageStatus(const QList<shell::NoteOperator>& recipients);

} // namespace kovra::sales
