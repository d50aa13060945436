-- Further sample rows of the operation function, loaded after data.sql: two
-- applications of the general surgery ward with three assistants each, one
-- pending (its assistants are "02", numbered when it is approved) and one
-- approved (numbered "021" to "023"), each with its anaesthesia and the
-- pending one with an additional operation.

CREATE TEMP TABLE demo_operation (VAA01 INT PRIMARY KEY, BBX01 INT, VAF10 INT, VAF14 TEXT,
    VAF23 TEXT, VAF35 INT, BCE01A INT, approved TEXT);
INSERT INTO demo_operation VALUES
    (11, 7, 1, datetime('now', 'localtime', 'start of day', '-1 days', '+15 hours', '+10 minutes'),
     '术前肠道准备，备血800ml', 0, 1002, NULL),
    (12, 5, 2, datetime('now', 'localtime', 'start of day', '-2 days', '+9 hours'),
     '双侧，术后24小时内下床活动', 0, 1003,
     datetime('now', 'localtime', 'start of day', '-1 days', '+10 hours', '+30 minutes'));

INSERT INTO VAF1 (VAA01, VAF04, VAF06, BDA01, BBX01, VAF10, VAF14, VAF22, VAF23, VAF35, BCK01B, BCK01C, BCE01A, BCE03A)
SELECT d.VAA01, 2, d.VAA01, 'S', d.BBX01, d.VAF10, d.VAF14, b.BBX05, d.VAF23, d.VAF35, 32, 11, d.BCE01A, e.BCE03
FROM demo_operation d JOIN BBX1 b ON b.BBX01 = d.BBX01 JOIN BCE1 e ON e.BCE01 = d.BCE01A
ORDER BY d.VAA01;

-- General anaesthesia for both, and adhesiolysis with the pending one.
INSERT INTO VAF1 (VAF01A, VAA01, VAF04, VAF06, BDA01, BBX01, VAF10, VAF14, VAF22, BCK01B, BCK01C, BCE01A, BCE03A)
SELECT a.VAF01, a.VAA01, a.VAF04, a.VAF06, 'S', x.BBX01, a.VAF10, a.VAF14, b.BBX05, x.BCK01B, a.BCK01C, a.BCE01A, a.BCE03A
FROM demo_operation d
JOIN VAF1 a ON a.VAA01 = d.VAA01 AND a.BDA01 = 'S' AND a.VAF01A IS NULL
JOIN (SELECT 31 AS BBX01, 31 AS BCK01B, NULL AS only UNION ALL SELECT 35, 32, 11) x
  ON x.only IS NULL OR x.only = d.VAA01
JOIN BBX1 b ON b.BBX01 = x.BBX01
ORDER BY a.VAF01, x.BCK01B;

INSERT INTO VEI1 (VAF01, BCE01, BCE03, VEI04)
SELECT a.VAF01, 1001, '张伟', d.approved
FROM demo_operation d JOIN VAF1 a ON a.VAA01 = d.VAA01 AND a.BDA01 = 'S' AND a.VAF01A IS NULL
WHERE d.approved IS NOT NULL;

WITH item (VAA01, n, ACE01, BCE01, value) AS (VALUES
    (11, 1, '01', 1001, NULL), (11, 2, '02', 1002, NULL), (11, 3, '02', 1003, NULL),
    (11, 4, '02', 1020, NULL), (11, 5, 'A2', 1014, NULL), (11, 6, 'B2', 1016, NULL),
    (11, 7, 'C2', 1017, NULL), (11, 8, '03', 0, '四级'), (11, 9, '05', 0, '全身麻醉(气管插管)'),
    (11, 10, '08', 0, '直肠恶性肿瘤'), (11, 11, '09', 0, '备血800ml'),
    (12, 1, '01', 1001, NULL), (12, 2, '021', 1002, NULL), (12, 3, '022', 1003, NULL),
    (12, 4, '023', 1020, NULL), (12, 5, 'A2', 1015, NULL), (12, 6, 'B2', 1016, NULL),
    (12, 7, 'C2', 1017, NULL), (12, 8, '03', 0, '三级'), (12, 9, '05', 0, '全身麻醉(气管插管)'),
    (12, 10, '08', 0, '双侧腹股沟斜疝'))
INSERT INTO VEJ1 (VAF01, VEJ02, ACE01, BCE01, BCE02, BCE03)
SELECT a.VAF01, i.n, i.ACE01, i.BCE01,
       CASE WHEN i.BCE01 > 0 THEN e.BCE02 ELSE c.ACE02 END,
       CASE WHEN i.BCE01 > 0 THEN e.BCE03 ELSE i.value END
FROM item i
JOIN VAF1 a ON a.VAA01 = i.VAA01 AND a.BDA01 = 'S' AND a.VAF01A IS NULL
JOIN ACE1 c ON c.ACE01 = i.ACE01
LEFT JOIN BCE1 e ON e.BCE01 = i.BCE01
ORDER BY a.VAF01, i.n;

DROP TABLE temp.demo_operation;
