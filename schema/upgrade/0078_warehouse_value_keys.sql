-- The keys the value of a warehouse over time reads, for an installation
-- made before them, as in 03_goods.sql: a document's lines in order with
-- the item and the value columns, and a warehouse's documents and the
-- transfers it received by date.
ALTER TABLE dok2 DROP INDEX IF EXISTS dok2_doc,
  ADD INDEX dok2_doc (dokbroj1, iddok2, itemno, dolguva_m1, pobaruva_m1, dolguva_m2, pobaruva_m2);
ALTER TABLE dok1 DROP INDEX IF EXISTS dok1_mag_date,
  ADD INDEX dok1_mag_date (kcg, mag, data),
  DROP INDEX IF EXISTS dok1_mag2,
  ADD INDEX dok1_mag2 (kcg, mag2, data);
