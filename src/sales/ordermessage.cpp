/*
 * Composes the note's text, picks its recipients from a given operator list and words the status
 * line. The functions only build values and send nothing; the list from orderMessageRecipients is
 * what orderMessageStatus expects.
 */
#include "sales/ordermessage.h"

namespace kovra::sales {

OrderMessage orderMessage(const QString& mag2, const QString& magOpis)
{
    return {QStringLiteral("Порачка на артикли од ") + mag2,
            QStringLiteral("Здраво Колеги. \n\rИмаме нарачка од вашата продавница, Ве молиме спроведете ја испораката"
                           " или известете не доколку артиклите ги немате на залиха.\n\r Поздрав, ")
                + mag2 + u' ' + magOpis};
}

QList<shell::NoteOperator> orderMessageRecipients(const QList<shell::NoteOperator>& operators, const QString& mag)
{
    QList<shell::NoteOperator> out;
    // Both tests are exact, so a group code with extra spaces does not match.
    for (const shell::NoteOperator& o : operators)
        if (o.grm2 == mag && o.r10 == 1)
            out << o;
    return out;
}

QString orderMessageStatus(const QList<shell::NoteOperator>& recipients)
{
    // Without recipients only this opening phrase is returned.
    QString status = QStringLiteral("Пратена порака на ");
    for (const shell::NoteOperator& o : recipients)
        status += o.userIme + QStringLiteral(", ");
    return status;
}

} // namespace kovra::sales
