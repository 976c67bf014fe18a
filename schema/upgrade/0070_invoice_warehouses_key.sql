-- The key the invoice overviews read the warehouses of each invoice from,
-- for an installation made before it, as in 03_goods.sql.
ALTER TABLE dok1 DROP INDEX IF EXISTS dok1_invoice,
  ADD INDEX dok1_invoice (kcg, dok, firma, faktura, mag, data, nalog, broj);
