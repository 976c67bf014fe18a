-- The lines of a document with their item, and the serial numbers of a
-- document with their line, class and quantities, read from the keys alone
-- (the colour and serial lists of a warehouse), for an installation made
-- before them, as in 03_goods.sql. The row id stays second in both keys, so
-- a document's rows come in the order they came before.
ALTER TABLE dok2 DROP INDEX IF EXISTS dok2_doc,
  ADD INDEX dok2_doc (dokbroj1, iddok2, itemno);
ALTER TABLE sbroevi DROP INDEX IF EXISTS sbroevi_doc,
  ADD INDEX sbroevi_doc (dokbroj1, idsbroevi, sbroj, iddok2, klasa, sbv, sbi, kolvl, koliz);
