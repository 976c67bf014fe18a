/*
 * Writes one help picture in a transaction on a connection local to the call, after the write
 * guard has passed.
 */
#include "books/helpdoc.h"

#include "books/docstore.h"
#include "data/guard.h"
#include "data/transaction.h"

namespace kovra::books {

bool storeHelpPicture(const data::ConnectionParams& store, const shell::HelpPicture& picture,
                      const data::Session& session)
{
    data::Connection conn(store);
    conn.open();
    data::RetryRule retry;
    retry.raceKeys << QStringLiteral("help_doc_tiket");
    return data::runTransaction(
        conn,
        [&](data::Connection& c) {
            data::guardWrite(c, docStoreWriteRule(session));
            // A ticket is identified by year and number together, so the same number in another
            // year is stored separately. If the transaction runs again after a clash on the key
            // above, this count finds the other writer's row and the result is false.
            if (c.scalar("select count(*) from help_doc where (godina=?) and (tiket=?)", {picture.godina, picture.tiket})
                    .toInt()
                > 0)
                return false;
            c.exec("insert into help_doc (knig,client,zagodina,godina,tiket,user_id,comp_id,datavreme,screenfile) "
                   "values (?,?,?,?,?,?,?,?,?)",
                   {picture.knig, picture.client, picture.zagodina, picture.godina, picture.tiket, picture.userId,
                    picture.compId, picture.datavreme, picture.bytes});
            return true;
        },
        retry);
}

} // namespace kovra::books
