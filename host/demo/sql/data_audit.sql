-- Further sample rows of the audit function, loaded after data.sql.

-- The patent medicine prescription has formats but none marked default, as a
-- print program freshly set up has them: its preview stays empty and says so
-- in the host log until someone marks one.
UPDATE cv_report_formats SET is_default = 0 WHERE report_code = 'HIS.S.000024';

-- A report that needs no parameters: every audit record still waiting.
INSERT INTO cv_report_tree (ID, ParentID, Name, ReportCode) VALUES
    (1670, 2, '全部待审核处方', 'CV.DocMedApply.Q.001');

-- Prescription 171 is of a kind without a prescription report (3: 自备药);
-- 172 was rejected once and sent again after the doctor changed it, so it
-- has two audit records: the old rejected one and a new pending one.
INSERT INTO CBM1 (CBM01, VAA01, VAA07, ACF01, CBM06, CBM07, BCE01, BCE03, BCK01) VALUES
    (171, 22, 22, 2, 3, datetime('now', 'localtime', '-3 hours'), 1024, '许杰', 22),
    (172, 5, 45, 1, 0, datetime('now', 'localtime', '-1 days', '-2 hours'), 1003, '王强', 11);

INSERT INTO VAF1 (CBM01, VAA01, VAF04, VAF06, BDA01, BBY01, VAF14, VAF18, BDG02, VAF21, BDG02A,
                  VAF22, VAF23, VAF26, VAF30, VAF58, VAF59, VAF60, BCK01B, BCK01C, BCE01A, BCE03A)
SELECT c.CBM01, c.VAA01, c.ACF01, c.VAA07, CASE c.CBM06 WHEN 0 THEN '1' ELSE '9' END, y.BBY01,
       c.CBM07, y.BBY10, y.BBY09, l.total, y.BBY08, y.BBY05 || ' ' || y.BBY06, l.note, y.BBY11,
       CASE y.BBY11 WHEN 'qd' THEN '08:00' WHEN 'bid' THEN '08:00,16:00'
                    WHEN 'tid' THEN '08:00,12:00,16:00' END,
       1, l.grp, CASE WHEN y.BBY08 = '瓶' THEN '60滴/分' END, 41, c.BCK01, c.BCE01, c.BCE03
FROM (SELECT 171 AS CBM01, 23 AS BBY01, 1 AS grp, 2 AS total, '患者自备，住院期间使用' AS note
      UNION ALL SELECT 172, 2, 1, 1, '饭后服用'
      UNION ALL SELECT 172, 29, 2, 1, '疼痛时服用') l
JOIN CBM1 c ON c.CBM01 = l.CBM01
JOIN BBY1 y ON y.BBY01 = l.BBY01
ORDER BY l.CBM01, l.grp;

INSERT INTO VAO1 (CBM01, VAA07, VAO12, VAO15, VAO16) VALUES
    (171, 22, 'J44.100', '慢性阻塞性肺疾病急性加重', 1),
    (172, 45, 'K35.800', '急性阑尾炎术后', 1),
    (172, 45, 'R52.900', '术后疼痛', 2);

INSERT INTO VFK1 (CBM01, VAA01, VAA07, ACF01, VFK08, VFK12, VFK13, VFK14, VFK15,
                  BCE01A, BCE03A, BCE01B, BCE03B)
SELECT c.CBM01, c.VAA01, c.VAA07, c.ACF01, r.submitted, r.status, r.reason, NULL, r.audited,
       c.BCE01, c.BCE03, r.auditor, r.auditorName
FROM (SELECT 171 AS CBM01, datetime('now', 'localtime', '-3 hours', '+5 minutes') AS submitted,
             0 AS status, NULL AS reason, NULL AS audited, NULL AS auditor, NULL AS auditorName
      UNION ALL
      SELECT 172, datetime('now', 'localtime', '-1 days', '-2 hours', '+5 minutes'), 2,
             '联合用药不适宜', datetime('now', 'localtime', '-1 days', '-1 hours'), 1012, '孙涛'
      UNION ALL
      SELECT 172, datetime('now', 'localtime', '-1 hours'), 0, NULL, NULL, NULL, NULL) r
JOIN CBM1 c ON c.CBM01 = r.CBM01
ORDER BY r.submitted;
