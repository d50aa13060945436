-- Further sample rows of the medication function, loaded after data.sql.
-- Outpatient applications (visit id 40 + patient id) and a few of other
-- wards, so that the lists hold both scopes and several applicants: pending
-- ones for the approvers, approved ones by the ward directors and by the
-- medical affairs office (梁晨, who applies for nothing himself).
INSERT INTO VDZ1 (ACF01, VAA01, VAA07, BBY01, VDZ08, VDZ09, VDZ12, VDZ13, VDZ14, VDZ15, VDZ16, VDZ17, VDZ18, VDZ19, VDZ20, BCE01, BCE03, BCE01A)
VALUES
    (1, 1, 41, 3, datetime('now', 'localtime', 'start of day', '-1 days', '+9 hours', '+40 minutes'), 3,
     NULL, NULL, NULL, NULL, '门诊静脉输液，青霉素皮试阳性', 0, 6, '支', 6, 1002, '李娜', NULL),
    (1, 13, 53, 10, datetime('now', 'localtime', 'start of day', '-3 days', '+10 hours'), 7,
     datetime('now', 'localtime', 'start of day', '-3 days', '+14 hours'), datetime('now', 'localtime', 'start of day', '+4 days', '+14 hours'), 7,
     datetime('now', 'localtime', 'start of day', '-3 days', '+14 hours'), '侵袭性真菌感染复诊', 1, 14, '支', 14, 1005, '陈静', 1004),
    (1, 16, 56, 12, datetime('now', 'localtime', '-2 hours', '-35 minutes'), 9,
     NULL, NULL, NULL, NULL, '腰椎术后慢性疼痛，门诊随访', 0, 3, '贴', 3, 1006, '杨帆', NULL),
    (2, 30, 30, 9, datetime('now', 'localtime', 'start of day', '-1 days', '+15 hours', '+30 minutes'), 10,
     NULL, NULL, NULL, NULL, '耐甲氧西林金黄色葡萄球菌肺炎', 0, 20, '袋', 20, 1008, '黄磊', NULL),
    (2, 34, 34, 15, datetime('now', 'localtime', 'start of day', '-4 days', '+11 hours'), 5,
     datetime('now', 'localtime', 'start of day', '-4 days', '+16 hours'), datetime('now', 'localtime', 'start of day', '+1 days', '+16 hours'), 5,
     datetime('now', 'localtime', 'start of day', '-4 days', '+16 hours'), '重症肺炎合并免疫功能低下', 1, 20, '瓶', 20, 1024, '许杰', 1021),
    (2, 22, 22, 11, datetime('now', 'localtime', 'start of day', '-2 days', '+20 hours'), 3,
     NULL, NULL, NULL, NULL, '开颅术后镇痛', 0, 10, '支', 10, 1022, '谢宇', NULL);
UPDATE VDZ1 SET BCE03A = (SELECT BCE03 FROM BCE1 WHERE BCE1.BCE01 = VDZ1.BCE01A)
WHERE BCE01A IS NOT NULL AND BCE03A IS NULL;
