-- The document headers' key carries the columns the stock and warehouse-price
-- rules read of a line's header, for an installation made before it, as in
-- 03_goods.sql.
ALTER TABLE dok1 DROP INDEX IF EXISTS dok1_key, ADD INDEX dok1_key (dokbroj1, kcg, dok, data, mag, mag2);
