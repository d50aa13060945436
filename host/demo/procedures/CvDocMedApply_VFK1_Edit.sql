-- Audits the ticked prescriptions: @lxml holds one Root/VFK1/Ie element per
-- audit record (VFK01, or else CBM01 for the prescription's latest record);
-- @operate is 1 (审核通过) or 2 (审核不通过); @lbce01 and @lbce03 are the
-- pharmacist as the module sees it. The auditor is the connection's login
-- (suser_sname()) with the grant of command 3, and @lbce01 must name it.
-- Each record gets the status, the reason, the auditor (named by the staff
-- table) and the time (the database's clock). Rows with FCheck = 0 are not
-- audited. Everything is checked first, so a refused document changes nothing:
--   * only records still pending (VFK12 = 0) are audited; an audited or forced
--     one is refused naming its row;
--   * every row carries the RowVersion its record was loaded with; a changed
--     record is refused with a request to reload;
--   * a record appears once;
--   * a rejection needs a reason with visible text: blanks of any kind (tab,
--     line break, no-break space, ideographic space, ...) are no reason.
-- The root element's SaveKey makes the audit exactly-once: a key belongs to
-- one login, one procedure and one document text with its operation (their
-- SHA-256).

SELECT cv_raise('处方审核失败：当前登录用户（' || coalesce(suser_sname(), '未登录') || '）不是本院职工。')
WHERE NOT EXISTS (SELECT 1 FROM BCE1 e WHERE CAST(e.BCE01 AS TEXT) = suser_sname());

SELECT cv_raise('处方审核失败：用户' || e.BCE03 || '没有药师处方审核管理的权限。')
FROM BCE1 e
WHERE CAST(e.BCE01 AS TEXT) = suser_sname()
  AND NOT EXISTS (SELECT 1 FROM cv_grants g
                  WHERE g.employee_id = e.BCE01 AND g.command = 3 AND g.action IS NULL
                    AND g.application = 'CV.DoctorMedicationApply' COLLATE NOCASE);

-- The document's key and what it was used for.
DROP TABLE IF EXISTS temp.cv_call;
CREATE TEMP TABLE cv_call AS
SELECT (SELECT nullif(trim(json_extract(attrs, '$.SaveKey')), '') FROM cv_xml_rows(:lxml, '/Root')) AS save_key,
       cv_sha256(:lxml || char(10) || 'operate=' || coalesce(:operate, '')) AS doc_hash;

SELECT cv_raise('处方审核失败：保存键过长（最多64个字符）。')
FROM temp.cv_call WHERE cv_nchar_length(save_key) > 64;

-- A resend of a document this procedure committed (the answer was lost with
-- the connection): nothing more to do, and the caller hears success.
SELECT 1 AS cv_return FROM cv_save_keys k JOIN temp.cv_call c ON k.save_key = c.save_key
WHERE k.procedure_name = 'CvDocMedApply_VFK1_Edit' AND k.login IS suser_sname()
  AND k.doc_hash IS c.doc_hash;

SELECT cv_raise('处方审核失败：保存键（' || c.save_key || '）已用于另一次保存，不能用于这份文档。')
FROM cv_save_keys k JOIN temp.cv_call c ON k.save_key = c.save_key;

-- The ticked rows and the records they name.
DROP TABLE IF EXISTS temp.cv_audit;
CREATE TEMP TABLE cv_audit AS
SELECT d.*, coalesce(d.VFK01, (SELECT max(f.VFK01) FROM VFK1 f WHERE f.CBM01 = d.CBM01)) AS id
FROM (
    SELECT coalesce(CAST(json_extract(attrs, '$.RecordID') AS INTEGER), ord) AS n,
           nullif(trim(json_extract(attrs, '$.VFK01')), '') AS VFK01_text,
           nullif(trim(json_extract(attrs, '$.CBM01')), '') AS CBM01_text,
           nullif(trim(json_extract(attrs, '$.RowVersion')), '') AS RowVersion_text,
           cv_decimal(nullif(trim(json_extract(attrs, '$.VFK01')), ''), 10, 0) AS VFK01,
           cv_decimal(nullif(trim(json_extract(attrs, '$.CBM01')), ''), 10, 0) AS CBM01,
           cv_decimal(nullif(trim(json_extract(attrs, '$.RowVersion')), ''), 10, 0) AS RowVersion,
           nullif(trim(json_extract(attrs, '$.VFK13'),
                       ' ' || char(9, 10, 11, 12, 13, 133, 160, 5760, 8192, 8193, 8194, 8195, 8196,
                                   8197, 8198, 8199, 8200, 8201, 8202, 8203, 8232, 8233, 8239, 8287,
                                   12288, 65279)), '') AS VFK13,
           json_extract(attrs, '$.VAA05') AS VAA05
    FROM cv_xml_rows(:lxml, '/Root/VFK1/Ie')
    WHERE coalesce(CAST(json_extract(attrs, '$.FCheck') AS INTEGER), 1) <> 0
) d;
CREATE INDEX temp.cv_audit_id ON cv_audit (id);

WITH problem (k, message) AS (
    SELECT 0, CASE
        WHEN coalesce(CAST(:operate AS INTEGER), 0) NOT IN (1, 2)
            THEN '审核操作无效（只能是1审核通过或2审核不通过）'
        WHEN CAST(:lbce01 AS INTEGER) IS NOT (SELECT e.BCE01 FROM BCE1 e WHERE CAST(e.BCE01 AS TEXT) = suser_sname())
            THEN '审核药师（BCE01=' || coalesce(:lbce01, '') || '）不是当前登录用户'
    END
    UNION ALL
    SELECT t.n, '第' || t.n || '行' || coalesce('（' || t.VAA05 || '）', '') || CASE
        WHEN t.VFK01_text IS NOT NULL AND t.VFK01 IS NULL THEN '的VFK01不是有效的数值'
        WHEN t.CBM01_text IS NOT NULL AND t.CBM01 IS NULL THEN '的CBM01不是有效的数值'
        WHEN t.RowVersion_text IS NOT NULL AND t.RowVersion IS NULL THEN '的RowVersion不是有效的数值'
        WHEN f.VFK01 IS NULL
            THEN '审核记录不存在（医嘱ID=' || coalesce(t.CBM01, '') || '）'
        WHEN (SELECT count(*) FROM cv_audit x WHERE x.id = t.id) > 1
            THEN '处方出现了多次（VFK01=' || t.id || '）'
        WHEN f.VFK12 = 3 THEN '处方已强行通过，不能再审核'
        WHEN f.VFK12 IN (1, 2)
            THEN '处方已由' || coalesce(f.BCE03B, f.BCE01B, '') || iif(f.VFK12 = 1, '审核通过', '审核不通过')
                 || '，只能审核待审核的处方'
        WHEN t.RowVersion IS NOT f.RowVersion
            THEN '处方审核记录（VFK01=' || f.VFK01 || '）在加载后已被修改，请刷新后重试'
        WHEN CAST(:operate AS INTEGER) = 2 AND t.VFK13 IS NULL
            THEN '审核不通过必须填写不通过原因'
    END
    FROM cv_audit t
    LEFT JOIN VFK1 f ON f.VFK01 = t.id
)
SELECT cv_raise('处方审核失败：' || message || '。')
FROM (SELECT message FROM problem WHERE message IS NOT NULL ORDER BY k LIMIT 1);

UPDATE VFK1 SET
    VFK12 = CAST(:operate AS INTEGER),
    VFK13 = t.VFK13,
    VFK15 = datetime('now', 'localtime'),
    BCE01B = (SELECT e.BCE01 FROM BCE1 e WHERE CAST(e.BCE01 AS TEXT) = suser_sname()),
    BCE03B = (SELECT e.BCE03 FROM BCE1 e WHERE CAST(e.BCE01 AS TEXT) = suser_sname()),
    RowVersion = VFK1.RowVersion + 1
FROM cv_audit t
WHERE VFK1.VFK01 = t.id;

DROP TABLE temp.cv_audit;

-- The document's key, committed with its work.
INSERT INTO cv_save_keys (save_key, procedure_name, login, saved_at, doc_hash)
SELECT save_key, 'CvDocMedApply_VFK1_Edit', suser_sname(), datetime('now', 'localtime'), doc_hash
FROM temp.cv_call WHERE save_key IS NOT NULL;
DROP TABLE temp.cv_call;
