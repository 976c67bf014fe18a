-- Journal lines stored without a date take their voucher's date, as a new
-- line now does; the due date follows from it where the line has none. A
-- line that has a date is left as it is, so running this again changes
-- nothing.
UPDATE gkniga g
  JOIN gkniga2 h ON h.kcgpn = g.kcgpn
   SET g.valuta = COALESCE(g.valuta, h.data_kn + INTERVAL g.dval DAY),
       g.data = h.data_kn
 WHERE g.data IS NULL
   AND h.data_kn IS NOT NULL;
