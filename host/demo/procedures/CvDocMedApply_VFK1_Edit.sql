-- Audits the ticked prescriptions: @lxml holds one Root/VFK1/Ie element per
-- audit record (VFK01, or else CBM01 for the prescription's latest record);
-- @operate is 1 (审核通过) or 2 (审核不通过); @lbce01 and @lbce03 are the
-- pharmacist as the module sees it. The auditor is the connection's login
-- (suser_sname()) with the grant of command 3, and @lbce01 must name it.
-- Each record gets the status, the reason, the auditor and the time. Rows
-- with FCheck = 0 are not audited. Everything is checked first, so a refused
-- document changes nothing. The root element's SaveKey makes the audit
-- exactly-once.

SELECT cv_raise('处方审核失败：当前登录用户（' || coalesce(suser_sname(), '未登录') || '）不是本院职工。')
WHERE NOT EXISTS (SELECT 1 FROM BCE1 e WHERE CAST(e.BCE01 AS TEXT) = suser_sname());

SELECT cv_raise('处方审核失败：用户' || e.BCE03 || '没有药师处方审核管理的权限。')
FROM BCE1 e
WHERE CAST(e.BCE01 AS TEXT) = suser_sname()
  AND NOT EXISTS (SELECT 1 FROM cv_grants g
                  WHERE g.employee_id = e.BCE01 AND g.command = 3 AND g.action IS NULL
                    AND g.application = 'CV.DoctorMedicationApply' COLLATE NOCASE);

-- A resend of a document this procedure committed (the answer was lost with
-- the connection): nothing more to do, and the caller hears success.
SELECT 1 AS cv_return FROM cv_save_keys k
WHERE k.save_key = (SELECT trim(json_extract(attrs, '$.SaveKey')) FROM cv_xml_rows(:lxml, '/Root'));

WITH doc AS (
    SELECT coalesce(CAST(json_extract(attrs, '$.RecordID') AS INTEGER), ord) AS n,
           CAST(json_extract(attrs, '$.VFK01') AS INTEGER) AS VFK01,
           CAST(json_extract(attrs, '$.CBM01') AS INTEGER) AS CBM01,
           nullif(trim(json_extract(attrs, '$.VFK13')), '') AS VFK13,
           json_extract(attrs, '$.VAA05') AS VAA05
    FROM cv_xml_rows(:lxml, '/Root/VFK1/Ie')
    WHERE coalesce(CAST(json_extract(attrs, '$.FCheck') AS INTEGER), 1) <> 0
),
target AS (
    SELECT d.*, coalesce(d.VFK01, (SELECT max(f.VFK01) FROM VFK1 f WHERE f.CBM01 = d.CBM01)) AS id
    FROM doc d
),
problem (k, message) AS (
    SELECT 0, CASE
        WHEN coalesce(CAST(:operate AS INTEGER), 0) NOT IN (1, 2)
            THEN '审核操作无效（只能是1审核通过或2审核不通过）'
        WHEN CAST(:lbce01 AS INTEGER) IS NOT (SELECT e.BCE01 FROM BCE1 e WHERE CAST(e.BCE01 AS TEXT) = suser_sname())
            THEN '审核药师（BCE01=' || coalesce(:lbce01, '') || '）不是当前登录用户'
    END
    UNION ALL
    SELECT t.n, '第' || t.n || '行' || coalesce('（' || t.VAA05 || '）', '') || CASE
        WHEN f.VFK01 IS NULL
            THEN '审核记录不存在（医嘱ID=' || coalesce(t.CBM01, '') || '）'
        WHEN CAST(:operate AS INTEGER) = 2 AND t.VFK13 IS NULL
            THEN '审核不通过必须填写不通过原因'
        WHEN f.VFK12 = 3 THEN '处方已强行通过，不能再审核'
        WHEN f.VFK12 IN (1, 2) AND f.BCE01B IS NOT CAST(:lbce01 AS INTEGER)
            THEN '处方已由' || coalesce(f.BCE03B, f.BCE01B, '') || '审核，不能重复审核'
    END
    FROM target t
    LEFT JOIN VFK1 f ON f.VFK01 = t.id
)
SELECT cv_raise('处方审核失败：' || message || '。')
FROM (SELECT message FROM problem WHERE message IS NOT NULL ORDER BY k LIMIT 1);

WITH doc AS (
    SELECT CAST(json_extract(attrs, '$.VFK01') AS INTEGER) AS VFK01,
           CAST(json_extract(attrs, '$.CBM01') AS INTEGER) AS CBM01,
           nullif(trim(json_extract(attrs, '$.VFK13')), '') AS VFK13
    FROM cv_xml_rows(:lxml, '/Root/VFK1/Ie')
    WHERE coalesce(CAST(json_extract(attrs, '$.FCheck') AS INTEGER), 1) <> 0
),
target AS (
    SELECT coalesce(d.VFK01, (SELECT max(f.VFK01) FROM VFK1 f WHERE f.CBM01 = d.CBM01)) AS id, d.VFK13
    FROM doc d
)
UPDATE VFK1 SET
    VFK12 = CAST(:operate AS INTEGER),
    VFK13 = t.VFK13,
    VFK15 = datetime('now', 'localtime'),
    BCE01B = (SELECT e.BCE01 FROM BCE1 e WHERE CAST(e.BCE01 AS TEXT) = suser_sname()),
    BCE03B = (SELECT e.BCE03 FROM BCE1 e WHERE CAST(e.BCE01 AS TEXT) = suser_sname())
FROM target t
WHERE VFK1.VFK01 = t.id;

-- The document's key, committed with its work.
INSERT INTO cv_save_keys (save_key, procedure_name, login, saved_at)
SELECT trim(json_extract(attrs, '$.SaveKey')), 'CvDocMedApply_VFK1_Edit', suser_sname(), datetime('now', 'localtime')
FROM cv_xml_rows(:lxml, '/Root')
WHERE nullif(trim(json_extract(attrs, '$.SaveKey')), '') IS NOT NULL;
