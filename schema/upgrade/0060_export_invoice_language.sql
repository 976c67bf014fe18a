-- The export invoice's language on the document header ("E", "D" or "I") is
-- a text, as in 03_goods.sql; an installation made before held it as a
-- number, which refused every letter (its 0 meant none).
ALTER TABLE dok1 MODIFY COLUMN invovid VARCHAR(5) NOT NULL DEFAULT '';
UPDATE dok1 SET invovid='' WHERE invovid='0';
