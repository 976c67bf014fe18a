-- The serial numbers of a document with their line, class and quantities,
-- read from the key alone (the serial list of a warehouse), for an
-- installation made before it, as in 03_goods.sql. The row id stays second,
-- so a document's serial numbers come in the order they came before. (The
-- lines' key that the colour lists read from is widened in 0078.)
ALTER TABLE sbroevi DROP INDEX IF EXISTS sbroevi_doc,
  ADD INDEX sbroevi_doc (dokbroj1, idsbroevi, sbroj, iddok2, klasa, sbv, sbi, kolvl, koliz);
