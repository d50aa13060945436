-- Approves one operation application. @XML holds the approver
-- (Root/Param/Ie: UserID, UserName), the application's header (Root/VEI1/Ie),
-- its items (Root/VEJ1/Ie) and its additional operations (Root/VEK1/Ie).
-- The header's fields are stored, the approval is recorded, the items are
-- replaced by the document's, and the additional operations are brought in
-- line with it: rows with VAF01 > 0 are updated, rows without are added, and
-- operations missing from the document are removed. A table whose element is
-- missing from the document is left alone. Everything is checked first, so a
-- refused document changes nothing.
-- The approver is the connection's login (suser_sname()) with the grant of
-- command 2; the document's UserID must name that same user.
-- Versions: the header and every additional operation with VAF01 > 0 carry
-- the RowVersion they were loaded with; a changed one is refused with a
-- request to reload. Every write raises the version of the rows it changes.
-- Numbers are plain integers of their INT column (VAF35 0 or 1). The name and
-- staff number of a staff item (a member of staff chosen, BCE01 > 0) come from
-- the staff table, whatever the document says; the application time (VAF14)
-- is the approver's to set.
-- The root element's SaveKey makes the approval exactly-once: a key belongs to
-- one login, one procedure and one document text (its SHA-256).

SELECT cv_raise('手术审批失败：当前登录用户（' || coalesce(suser_sname(), '未登录') || '）不是本院职工。')
WHERE NOT EXISTS (SELECT 1 FROM BCE1 e WHERE CAST(e.BCE01 AS TEXT) = suser_sname());

SELECT cv_raise('手术审批失败：用户' || e.BCE03 || '没有围手术期审批管理的权限。')
FROM BCE1 e
WHERE CAST(e.BCE01 AS TEXT) = suser_sname()
  AND NOT EXISTS (SELECT 1 FROM cv_grants g
                  WHERE g.employee_id = e.BCE01 AND g.command = 2 AND g.action IS NULL
                    AND g.application = 'CV.DoctorMedicationApply' COLLATE NOCASE);

-- The document's key and what it was used for.
DROP TABLE IF EXISTS temp.cv_call;
CREATE TEMP TABLE cv_call AS
SELECT (SELECT nullif(trim(json_extract(attrs, '$.SaveKey')), '') FROM cv_xml_rows(:XML, '/Root')) AS save_key,
       cv_sha256(:XML) AS doc_hash;

SELECT cv_raise('手术审批失败：保存键过长（最多64个字符）。')
FROM temp.cv_call WHERE cv_nchar_length(save_key) > 64;

-- A resend of a document this procedure committed (the answer was lost with
-- the connection): nothing more to do, and the caller hears success.
SELECT 1 AS cv_return FROM cv_save_keys k JOIN temp.cv_call c ON k.save_key = c.save_key
WHERE k.procedure_name = 'CVOperationApproval' AND k.login IS suser_sname()
  AND k.doc_hash IS c.doc_hash;

SELECT cv_raise('手术审批失败：保存键（' || c.save_key || '）已用于另一次保存，不能用于这份文档。')
FROM cv_save_keys k JOIN temp.cv_call c ON k.save_key = c.save_key;

-- The document's parts, read once.
DROP TABLE IF EXISTS temp.cv_param;
CREATE TEMP TABLE cv_param AS
SELECT nullif(trim(json_extract(attrs, '$.UserID')), '') AS UserID_text,
       cv_decimal(nullif(trim(json_extract(attrs, '$.UserID')), ''), 10, 0) AS UserID
FROM cv_xml_rows(:XML, '/Root/Param/Ie') LIMIT 1;

DROP TABLE IF EXISTS temp.cv_head;
CREATE TEMP TABLE cv_head AS
SELECT attrs,
       cv_decimal(nullif(trim(json_extract(attrs, '$.VAF01')), ''), 10, 0) AS VAF01,
       cv_decimal(nullif(trim(json_extract(attrs, '$.RowVersion')), ''), 10, 0) AS RowVersion,
       substr(replace(nullif(trim(json_extract(attrs, '$.VAF14')), ''), 'T', ' '), 1, 19) AS VAF14,
       nullif(trim(json_extract(attrs, '$.VAF22')), '') AS VAF22,
       nullif(trim(json_extract(attrs, '$.VAF23')), '') AS VAF23,
       cv_decimal(nullif(trim(json_extract(attrs, '$.VAF35')), ''), 10, 0) AS VAF35,
       cv_decimal(nullif(trim(json_extract(attrs, '$.VAA01')), ''), 10, 0) AS VAA01,
       cv_decimal(nullif(trim(json_extract(attrs, '$.VAF06')), ''), 10, 0) AS VAF06,
       cv_decimal(nullif(trim(json_extract(attrs, '$.VAF04')), ''), 10, 0) AS VAF04,
       cv_decimal(nullif(trim(json_extract(attrs, '$.BBX01')), ''), 10, 0) AS BBX01
FROM cv_xml_rows(:XML, '/Root/VEI1/Ie');

DROP TABLE IF EXISTS temp.cv_item;
CREATE TEMP TABLE cv_item AS
SELECT coalesce(CAST(json_extract(attrs, '$.RecordID') AS INTEGER), ord) AS n, ord, attrs,
       cv_decimal(nullif(trim(json_extract(attrs, '$.VAF01')), ''), 10, 0) AS VAF01,
       nullif(trim(json_extract(attrs, '$.ACE01')), '') AS ACE01,
       cv_decimal(nullif(trim(json_extract(attrs, '$.BCE01')), ''), 10, 0) AS BCE01,
       json_extract(attrs, '$.BCE02') AS BCE02,
       json_extract(attrs, '$.BCE03') AS BCE03
FROM cv_xml_rows(:XML, '/Root/VEJ1/Ie');

DROP TABLE IF EXISTS temp.cv_op;
CREATE TEMP TABLE cv_op AS
SELECT coalesce(CAST(json_extract(attrs, '$.RecordID') AS INTEGER), ord) AS n, attrs,
       cv_decimal(nullif(trim(json_extract(attrs, '$.VAF01')), ''), 10, 0) AS VAF01,
       cv_decimal(nullif(trim(json_extract(attrs, '$.RowVersion')), ''), 10, 0) AS RowVersion,
       cv_decimal(nullif(trim(json_extract(attrs, '$.VAF01A')), ''), 10, 0) AS VAF01A,
       cv_decimal(nullif(trim(json_extract(attrs, '$.BBX01')), ''), 10, 0) AS BBX01,
       cv_decimal(nullif(trim(json_extract(attrs, '$.BCK01B')), ''), 10, 0) AS BCK01B,
       nullif(trim(json_extract(attrs, '$.VAF22')), '') AS VAF22
FROM cv_xml_rows(:XML, '/Root/VEK1/Ie');
CREATE INDEX temp.cv_op_VAF01 ON cv_op (VAF01);

-- The first field of a row whose text is no integer of its column.
WITH bad (k, message) AS (
    SELECT 0, '审批人（/Root/Param/Ie）的UserID不是有效的数值'
    FROM cv_param WHERE UserID_text IS NOT NULL AND UserID IS NULL
    UNION ALL
    SELECT 1, '手术申请单（/Root/VEI1/Ie）的' || CASE
        WHEN json_extract(attrs, '$.VAF01') IS NOT NULL AND VAF01 IS NULL THEN 'VAF01'
        WHEN json_extract(attrs, '$.RowVersion') IS NOT NULL AND RowVersion IS NULL THEN 'RowVersion'
        WHEN json_extract(attrs, '$.VAF35') IS NOT NULL AND (VAF35 IS NULL OR VAF35 NOT IN (0, 1)) THEN 'VAF35'
        WHEN json_extract(attrs, '$.VAA01') IS NOT NULL AND VAA01 IS NULL THEN 'VAA01'
        WHEN json_extract(attrs, '$.VAF06') IS NOT NULL AND VAF06 IS NULL THEN 'VAF06'
        WHEN json_extract(attrs, '$.VAF04') IS NOT NULL AND VAF04 IS NULL THEN 'VAF04'
        WHEN json_extract(attrs, '$.BBX01') IS NOT NULL AND BBX01 IS NULL THEN 'BBX01'
    END || '不是有效的数值'
    FROM cv_head
    UNION ALL
    SELECT 1000000 + n, '手术申请单第' || n || '行的' || CASE
        WHEN json_extract(attrs, '$.VAF01') IS NOT NULL AND VAF01 IS NULL THEN 'VAF01'
        WHEN json_extract(attrs, '$.BCE01') IS NOT NULL AND BCE01 IS NULL THEN 'BCE01'
    END || '不是有效的数值'
    FROM cv_item
    UNION ALL
    SELECT 2000000 + n, '附加手术第' || n || '行的' || CASE
        WHEN json_extract(attrs, '$.VAF01') IS NOT NULL AND VAF01 IS NULL THEN 'VAF01'
        WHEN json_extract(attrs, '$.RowVersion') IS NOT NULL AND RowVersion IS NULL THEN 'RowVersion'
        WHEN json_extract(attrs, '$.VAF01A') IS NOT NULL AND VAF01A IS NULL THEN 'VAF01A'
        WHEN json_extract(attrs, '$.BBX01') IS NOT NULL AND BBX01 IS NULL THEN 'BBX01'
        WHEN json_extract(attrs, '$.BCK01B') IS NOT NULL AND BCK01B IS NULL THEN 'BCK01B'
    END || '不是有效的数值'
    FROM cv_op
)
SELECT cv_raise('手术审批失败：' || message || '。')
FROM (SELECT message FROM bad WHERE message IS NOT NULL ORDER BY k LIMIT 1);

WITH app AS (
    SELECT a.VAF01, a.BCE01A, a.BCE03A, a.VAA01, a.VAF06, a.VAF04, a.BBX01, a.RowVersion FROM VAF1 a
    WHERE a.VAF01 = (SELECT VAF01 FROM cv_head) AND a.BDA01 = 'S' AND a.VAF01A IS NULL
),
problem (k, message) AS (
    SELECT 0, CASE
        WHEN NOT EXISTS (SELECT 1 FROM cv_param WHERE UserID > 0)
            THEN '缺少审批人（/Root/Param/Ie 的 UserID）'
        WHEN (SELECT UserID FROM cv_param) IS NOT (SELECT BCE01 FROM BCE1 WHERE CAST(BCE01 AS TEXT) = suser_sname())
            THEN '审批人（UserID=' || (SELECT UserID FROM cv_param) || '）不是当前登录用户'
        WHEN (SELECT count(*) FROM cv_head) <> 1
            THEN '文档必须包含且只包含一张手术申请单（/Root/VEI1/Ie）'
        WHEN NOT EXISTS (SELECT 1 FROM app)
            THEN '手术申请不存在或已被删除（VAF01=' || coalesce((SELECT VAF01 FROM cv_head), '') || '）'
        WHEN (SELECT BCE01A FROM app) = (SELECT UserID FROM cv_param)
            THEN '不能审批本人提交的手术申请'
        WHEN EXISTS (SELECT 1 FROM VEI1 e, cv_param p WHERE e.VAF01 = (SELECT VAF01 FROM app) AND e.BCE01 <> p.UserID)
            THEN '该手术申请已由' || (SELECT e.BCE03 FROM VEI1 e WHERE e.VAF01 = (SELECT VAF01 FROM app)) || '审批，不能再次审批'
        -- The patient, the visit and the catalogue operation are the
        -- applicant's; a header of another version, or one that no longer
        -- matches them, was loaded before the application changed.
        WHEN EXISTS (SELECT 1 FROM cv_head h, app a
                     WHERE h.RowVersion IS NOT a.RowVersion
                        OR coalesce(h.VAA01, a.VAA01) IS NOT a.VAA01
                        OR coalesce(h.VAF06, a.VAF06) IS NOT a.VAF06
                        OR coalesce(h.VAF04, a.VAF04) IS NOT a.VAF04
                        OR coalesce(h.BBX01, a.BBX01) IS NOT a.BBX01)
            THEN '手术申请（VAF01=' || (SELECT VAF01 FROM app) || '）在加载后已被修改，请刷新后重试'
        WHEN (SELECT VAF22 FROM cv_head) IS NULL THEN '拟施手术不能为空'
        WHEN (SELECT datetime(VAF14) FROM cv_head) IS NULL THEN '申请时间无效'
    END
    UNION ALL
    SELECT 1000000 + i.n, '手术申请单第' || i.n || '行' || CASE
        WHEN i.VAF01 IS NOT NULL AND i.VAF01 <> (SELECT VAF01 FROM cv_head)
            THEN '不属于本申请（VAF01=' || i.VAF01 || '）'
        WHEN i.ACE01 IS NULL OR NOT (i.ACE01 GLOB '02[0-9]*' OR EXISTS (SELECT 1 FROM ACE1 c WHERE c.ACE01 = i.ACE01))
            THEN '未选择分类'
        WHEN coalesce(i.BCE01, 0) <= 0 AND EXISTS (SELECT 1 FROM ACE1 c WHERE c.ACE01 = i.ACE01 AND c.ACE03 = 1)
            THEN '未选择人员'
        WHEN i.BCE01 > 0 AND NOT EXISTS (SELECT 1 FROM BCE1 e WHERE e.BCE01 = i.BCE01)
            THEN '人员不存在（BCE01=' || i.BCE01 || '）'
    END
    FROM cv_item i
    UNION ALL
    SELECT 2000000 + o.n, '附加手术第' || o.n || '行' || CASE
        WHEN o.VAF01A IS NOT NULL AND o.VAF01A <> (SELECT VAF01 FROM cv_head)
            THEN '不属于本申请（VAF01A=' || o.VAF01A || '）'
        WHEN o.VAF01 > 0 AND x.VAF01 IS NULL
            THEN '不存在或不属于本申请（VAF01=' || o.VAF01 || '）'
        WHEN o.VAF01 > 0 AND (SELECT count(*) FROM cv_op y WHERE y.VAF01 = o.VAF01) > 1
            THEN '重复（VAF01=' || o.VAF01 || '）'
        WHEN o.VAF01 > 0 AND o.RowVersion IS NOT x.RowVersion
            THEN '（VAF01=' || o.VAF01 || '）在加载后已被修改，请刷新后重试'
        WHEN coalesce(o.BBX01, 0) <= 0 THEN '未从手术目录中选择手术'
        WHEN NOT EXISTS (SELECT 1 FROM BBX1 b WHERE b.BBX01 = o.BBX01 AND b.BDA01 = 'S')
            THEN '手术不存在（BBX01=' || o.BBX01 || '）'
        WHEN o.BCK01B IS NOT NULL AND NOT EXISTS (SELECT 1 FROM BCK1 k WHERE k.BCK01 = o.BCK01B)
            THEN '执行科室不存在（BCK01B=' || o.BCK01B || '）'
    END
    FROM cv_op o
    LEFT JOIN VAF1 x ON x.VAF01 = o.VAF01 AND o.VAF01 > 0 AND x.VAF01A = (SELECT VAF01 FROM cv_head)
)
SELECT cv_raise('手术审批失败：' || message || '。')
FROM (SELECT message FROM problem WHERE message IS NOT NULL ORDER BY k LIMIT 1);

-- The header as the approver completed it.
UPDATE VAF1 SET VAF14 = h.VAF14, VAF22 = h.VAF22, VAF23 = h.VAF23, VAF35 = coalesce(h.VAF35, 0),
    VAF10 = 2, RowVersion = VAF1.RowVersion + 1
FROM cv_head h
WHERE VAF1.VAF01 = h.VAF01;

-- The approval and its approver, the login; approving again renews the time.
INSERT INTO VEI1 (VAF01, BCE01, BCE03, VEI04)
SELECT (SELECT VAF01 FROM cv_head), e.BCE01, e.BCE03, datetime('now', 'localtime')
FROM BCE1 e WHERE CAST(e.BCE01 AS TEXT) = suser_sname()
ON CONFLICT (VAF01) DO UPDATE SET BCE01 = excluded.BCE01, BCE03 = excluded.BCE03, VEI04 = excluded.VEI04;

-- Items: replaced by the document's, in its order; a member of staff is
-- named by the staff table.
DELETE FROM VEJ1
WHERE VAF01 = (SELECT VAF01 FROM cv_head)
  AND EXISTS (SELECT 1 FROM cv_xml_rows(:XML, '/Root/VEJ1'));

INSERT INTO VEJ1 (VAF01, VEJ02, ACE01, BCE01, BCE02, BCE03)
SELECT (SELECT VAF01 FROM cv_head), i.n, i.ACE01, coalesce(i.BCE01, 0),
       iif(i.BCE01 > 0, e.BCE02, i.BCE02), iif(i.BCE01 > 0, e.BCE03, i.BCE03)
FROM cv_item i
LEFT JOIN BCE1 e ON e.BCE01 = i.BCE01
ORDER BY i.ord;

-- Additional operations: removed when the document no longer lists them.
DELETE FROM VAF1
WHERE VAF01A = (SELECT VAF01 FROM cv_head)
  AND EXISTS (SELECT 1 FROM cv_xml_rows(:XML, '/Root/VEK1'))
  AND VAF01 NOT IN (SELECT VAF01 FROM cv_op WHERE VAF01 > 0);

UPDATE VAF1 SET BBX01 = o.BBX01,
    VAF22 = coalesce(o.VAF22, (SELECT b.BBX05 FROM BBX1 b WHERE b.BBX01 = o.BBX01)),
    BCK01B = o.BCK01B, VAF10 = 2, RowVersion = VAF1.RowVersion + 1
FROM cv_op o
WHERE o.VAF01 > 0 AND VAF1.VAF01 = o.VAF01;

INSERT INTO VAF1 (VAF01A, VAA01, VAF04, VAF06, BDA01, BBX01, VAF10, VAF14, VAF22, BCK01B, BCK01C, BCE01A, BCE03A)
SELECT a.VAF01, a.VAA01, a.VAF04, a.VAF06, 'S', o.BBX01, 2, a.VAF14,
       coalesce(o.VAF22, (SELECT b.BBX05 FROM BBX1 b WHERE b.BBX01 = o.BBX01)),
       o.BCK01B, a.BCK01C, a.BCE01A, a.BCE03A
FROM cv_op o
JOIN VAF1 a ON a.VAF01 = (SELECT VAF01 FROM cv_head)
WHERE coalesce(o.VAF01, 0) <= 0
ORDER BY o.n;

UPDATE VAF1 SET VAF10 = 2, RowVersion = VAF1.RowVersion + 1
WHERE VAF01A = (SELECT VAF01 FROM cv_head) AND VAF10 <> 2;

DROP TABLE temp.cv_param;
DROP TABLE temp.cv_head;
DROP TABLE temp.cv_item;
DROP TABLE temp.cv_op;

-- The document's key, committed with its work.
INSERT INTO cv_save_keys (save_key, procedure_name, login, saved_at, doc_hash)
SELECT save_key, 'CVOperationApproval', suser_sname(), datetime('now', 'localtime'), doc_hash
FROM temp.cv_call WHERE save_key IS NOT NULL;
DROP TABLE temp.cv_call;
