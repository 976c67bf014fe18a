-- The VAT return's input base (position 21) counts the purchases at 5 %
-- too: an installation whose reference row still holds the first formulas,
-- which divided only the general rate's input VAT, takes the corrected
-- ones. A tenant's own formula rows are left as the office keeps them.
UPDATE obrazci1 SET formula = '1300d/0.18+1301d/0.05', formula3 = '1300D/0.18+1301D/0.05'
 WHERE obrazec = 'DDV-04' AND kod = '21' AND formula = '1300d/0.18' AND formula3 = '(1300d+1301d)/0.18';
