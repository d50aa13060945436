-- The server edition of procedures/CVOperationApproval.sql: the same checks
-- in the same order, the same messages, the same writes. Keep the two in
-- step; the comments there describe the rules.
CREATE OR REPLACE FUNCTION CVOperationApproval(doc text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    me_id bigint;
    me_name text;
    key text := cv_save_key(doc);
    hash text := cv_sha256(doc);
    app_id numeric;
    message text;
BEGIN
    PERFORM cv_lock_saves('CVOperationApproval');

    SELECT e.BCE01, e.BCE03 INTO me_id, me_name FROM BCE1 e WHERE CAST(e.BCE01 AS text) = suser_sname();
    IF me_id IS NULL THEN
        PERFORM cv_raise('手术审批失败：当前登录用户（' || coalesce(suser_sname(), '未登录') || '）不是本院职工。');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM cv_grants g
                   WHERE g.employee_id = me_id AND g.command = 2 AND g.action IS NULL
                     AND lower(g.application) = lower('CV.DoctorMedicationApply')) THEN
        PERFORM cv_raise('手术审批失败：用户' || me_name || '没有围手术期审批管理的权限。');
    END IF;

    IF cv_nchar_length(key) > 64 THEN
        PERFORM cv_raise('手术审批失败：保存键过长（最多64个字符）。');
    END IF;
    -- A resend of a document this procedure committed.
    IF EXISTS (SELECT 1 FROM cv_save_keys k
               WHERE k.save_key = key AND k.procedure_name = 'CVOperationApproval'
                 AND k.login IS NOT DISTINCT FROM suser_sname() AND k.doc_hash IS NOT DISTINCT FROM hash) THEN
        RETURN;
    END IF;
    IF EXISTS (SELECT 1 FROM cv_save_keys k WHERE k.save_key = key) THEN
        PERFORM cv_raise('手术审批失败：保存键（' || key || '）已用于另一次保存，不能用于这份文档。');
    END IF;

    -- The document's parts, read once.
    DROP TABLE IF EXISTS pg_temp.cv_param;
    CREATE TEMP TABLE cv_param ON COMMIT DROP AS
    SELECT nullif(trim(attrs->>'UserID'), '') AS UserID_text,
           cv_decimal(nullif(trim(attrs->>'UserID'), ''), 10, 0) AS UserID
    FROM cv_xml_rows(doc, '/Root/Param/Ie') LIMIT 1;

    DROP TABLE IF EXISTS pg_temp.cv_head;
    CREATE TEMP TABLE cv_head ON COMMIT DROP AS
    SELECT attrs,
           cv_decimal(nullif(trim(attrs->>'VAF01'), ''), 10, 0) AS VAF01,
           cv_decimal(nullif(trim(attrs->>'RowVersion'), ''), 10, 0) AS RowVersion,
           substr(replace(nullif(trim(attrs->>'VAF14'), ''), 'T', ' '), 1, 19) AS VAF14,
           nullif(trim(attrs->>'VAF22'), '') AS VAF22,
           nullif(trim(attrs->>'VAF23'), '') AS VAF23,
           cv_decimal(nullif(trim(attrs->>'VAF35'), ''), 10, 0) AS VAF35,
           cv_decimal(nullif(trim(attrs->>'VAA01'), ''), 10, 0) AS VAA01,
           cv_decimal(nullif(trim(attrs->>'VAF06'), ''), 10, 0) AS VAF06,
           cv_decimal(nullif(trim(attrs->>'VAF04'), ''), 10, 0) AS VAF04,
           cv_decimal(nullif(trim(attrs->>'BBX01'), ''), 10, 0) AS BBX01
    FROM cv_xml_rows(doc, '/Root/VEI1/Ie');

    DROP TABLE IF EXISTS pg_temp.cv_item;
    CREATE TEMP TABLE cv_item ON COMMIT DROP AS
    SELECT coalesce(cv_int(attrs->>'RecordID'), ord) AS n, ord, attrs,
           cv_decimal(nullif(trim(attrs->>'VAF01'), ''), 10, 0) AS VAF01,
           nullif(trim(attrs->>'ACE01'), '') AS ACE01,
           cv_decimal(nullif(trim(attrs->>'BCE01'), ''), 10, 0) AS BCE01,
           attrs->>'BCE02' AS BCE02,
           attrs->>'BCE03' AS BCE03
    FROM cv_xml_rows(doc, '/Root/VEJ1/Ie');

    DROP TABLE IF EXISTS pg_temp.cv_op;
    CREATE TEMP TABLE cv_op ON COMMIT DROP AS
    SELECT coalesce(cv_int(attrs->>'RecordID'), ord) AS n, attrs,
           cv_decimal(nullif(trim(attrs->>'VAF01'), ''), 10, 0) AS VAF01,
           cv_decimal(nullif(trim(attrs->>'RowVersion'), ''), 10, 0) AS RowVersion,
           cv_decimal(nullif(trim(attrs->>'VAF01A'), ''), 10, 0) AS VAF01A,
           cv_decimal(nullif(trim(attrs->>'BBX01'), ''), 10, 0) AS BBX01,
           cv_decimal(nullif(trim(attrs->>'BCK01B'), ''), 10, 0) AS BCK01B,
           nullif(trim(attrs->>'VAF22'), '') AS VAF22
    FROM cv_xml_rows(doc, '/Root/VEK1/Ie');

    -- The first field of a row whose text is no integer of its column.
    WITH bad (k, message) AS (
        SELECT 0::bigint, '审批人（/Root/Param/Ie）的UserID不是有效的数值'
        FROM cv_param WHERE UserID_text IS NOT NULL AND UserID IS NULL
        UNION ALL
        SELECT 1, '手术申请单（/Root/VEI1/Ie）的' || CASE
            WHEN attrs->>'VAF01' IS NOT NULL AND VAF01 IS NULL THEN 'VAF01'
            WHEN attrs->>'RowVersion' IS NOT NULL AND RowVersion IS NULL THEN 'RowVersion'
            WHEN attrs->>'VAF35' IS NOT NULL AND (VAF35 IS NULL OR VAF35 NOT IN (0, 1)) THEN 'VAF35'
            WHEN attrs->>'VAA01' IS NOT NULL AND VAA01 IS NULL THEN 'VAA01'
            WHEN attrs->>'VAF06' IS NOT NULL AND VAF06 IS NULL THEN 'VAF06'
            WHEN attrs->>'VAF04' IS NOT NULL AND VAF04 IS NULL THEN 'VAF04'
            WHEN attrs->>'BBX01' IS NOT NULL AND BBX01 IS NULL THEN 'BBX01'
        END || '不是有效的数值'
        FROM cv_head
        UNION ALL
        SELECT 1000000 + n, '手术申请单第' || n || '行的' || CASE
            WHEN attrs->>'VAF01' IS NOT NULL AND VAF01 IS NULL THEN 'VAF01'
            WHEN attrs->>'BCE01' IS NOT NULL AND BCE01 IS NULL THEN 'BCE01'
        END || '不是有效的数值'
        FROM cv_item
        UNION ALL
        SELECT 2000000 + n, '附加手术第' || n || '行的' || CASE
            WHEN attrs->>'VAF01' IS NOT NULL AND VAF01 IS NULL THEN 'VAF01'
            WHEN attrs->>'RowVersion' IS NOT NULL AND RowVersion IS NULL THEN 'RowVersion'
            WHEN attrs->>'VAF01A' IS NOT NULL AND VAF01A IS NULL THEN 'VAF01A'
            WHEN attrs->>'BBX01' IS NOT NULL AND BBX01 IS NULL THEN 'BBX01'
            WHEN attrs->>'BCK01B' IS NOT NULL AND BCK01B IS NULL THEN 'BCK01B'
        END || '不是有效的数值'
        FROM cv_op
    )
    SELECT b.message INTO message FROM bad b WHERE b.message IS NOT NULL ORDER BY b.k LIMIT 1;
    IF message IS NOT NULL THEN
        PERFORM cv_raise('手术审批失败：' || message || '。');
    END IF;

    WITH app AS (
        SELECT a.VAF01, a.BCE01A, a.BCE03A, a.VAA01, a.VAF06, a.VAF04, a.BBX01, a.RowVersion FROM VAF1 a
        WHERE a.VAF01 = (SELECT VAF01 FROM cv_head LIMIT 1) AND a.BDA01 = 'S' AND a.VAF01A IS NULL
    ),
    problem (k, message) AS (
        SELECT 0::bigint, CASE
            WHEN NOT EXISTS (SELECT 1 FROM cv_param WHERE UserID > 0)
                THEN '缺少审批人（/Root/Param/Ie 的 UserID）'
            WHEN (SELECT UserID FROM cv_param) IS DISTINCT FROM me_id
                THEN '审批人（UserID=' || (SELECT UserID FROM cv_param) || '）不是当前登录用户'
            WHEN (SELECT count(*) FROM cv_head) <> 1
                THEN '文档必须包含且只包含一张手术申请单（/Root/VEI1/Ie）'
            WHEN NOT EXISTS (SELECT 1 FROM app)
                THEN '手术申请不存在或已被删除（VAF01=' || coalesce((SELECT VAF01 FROM cv_head)::text, '') || '）'
            WHEN (SELECT BCE01A FROM app) = (SELECT UserID FROM cv_param)
                THEN '不能审批本人提交的手术申请'
            WHEN EXISTS (SELECT 1 FROM VEI1 e, cv_param p WHERE e.VAF01 = (SELECT VAF01 FROM app) AND e.BCE01 <> p.UserID)
                THEN '该手术申请已由' || (SELECT e.BCE03 FROM VEI1 e WHERE e.VAF01 = (SELECT VAF01 FROM app)) || '审批，不能再次审批'
            WHEN EXISTS (SELECT 1 FROM cv_head h, app a
                         WHERE h.RowVersion IS DISTINCT FROM a.RowVersion
                            OR coalesce(h.VAA01, a.VAA01) IS DISTINCT FROM a.VAA01
                            OR coalesce(h.VAF06, a.VAF06) IS DISTINCT FROM a.VAF06
                            OR coalesce(h.VAF04, a.VAF04) IS DISTINCT FROM a.VAF04
                            OR coalesce(h.BBX01, a.BBX01) IS DISTINCT FROM a.BBX01)
                THEN '手术申请（VAF01=' || (SELECT VAF01 FROM app) || '）在加载后已被修改，请刷新后重试'
            WHEN (SELECT VAF22 FROM cv_head) IS NULL THEN '拟施手术不能为空'
            WHEN (SELECT cv_datetime(VAF14) FROM cv_head) IS NULL THEN '申请时间无效'
        END
        UNION ALL
        SELECT 1000000 + i.n, '手术申请单第' || i.n || '行' || CASE
            WHEN i.VAF01 IS NOT NULL AND i.VAF01 <> (SELECT VAF01 FROM cv_head)
                THEN '不属于本申请（VAF01=' || i.VAF01 || '）'
            WHEN i.ACE01 IS NULL OR NOT (i.ACE01 ~ '^02[0-9]' OR EXISTS (SELECT 1 FROM ACE1 c WHERE c.ACE01 = i.ACE01))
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
            WHEN o.VAF01 > 0 AND o.RowVersion IS DISTINCT FROM x.RowVersion
                THEN '（VAF01=' || o.VAF01 || '）在加载后已被修改，请刷新后重试'
            WHEN coalesce(o.BBX01, 0) <= 0 THEN '未从手术目录中选择手术'
            WHEN NOT EXISTS (SELECT 1 FROM BBX1 b WHERE b.BBX01 = o.BBX01 AND b.BDA01 = 'S')
                THEN '手术不存在（BBX01=' || o.BBX01 || '）'
            WHEN o.BCK01B IS NOT NULL AND NOT EXISTS (SELECT 1 FROM BCK1 k WHERE k.BCK01 = o.BCK01B)
                THEN '执行科室不存在（BCK01B=' || o.BCK01B || '）'
        END
        FROM cv_op o
        LEFT JOIN VAF1 x ON x.VAF01 = o.VAF01 AND o.VAF01 > 0 AND x.VAF01A = (SELECT VAF01 FROM cv_head LIMIT 1)
    )
    SELECT p.message INTO message FROM problem p WHERE p.message IS NOT NULL ORDER BY p.k LIMIT 1;
    IF message IS NOT NULL THEN
        PERFORM cv_raise('手术审批失败：' || message || '。');
    END IF;

    app_id := (SELECT VAF01 FROM cv_head);

    -- The header as the approver completed it.
    UPDATE VAF1 SET VAF14 = cv_datetime(h.VAF14), VAF22 = h.VAF22, VAF23 = h.VAF23,
        VAF35 = coalesce(h.VAF35, 0), VAF10 = 2, RowVersion = VAF1.RowVersion + 1
    FROM cv_head h
    WHERE VAF1.VAF01 = h.VAF01;

    -- The approval and its approver, the login; approving again renews the time.
    INSERT INTO VEI1 (VAF01, BCE01, BCE03, VEI04)
    VALUES (app_id, me_id, me_name, localtimestamp(0))
    ON CONFLICT (VAF01) DO UPDATE SET BCE01 = excluded.BCE01, BCE03 = excluded.BCE03, VEI04 = excluded.VEI04;

    -- Items: replaced by the document's, in its order; a member of staff is
    -- named by the staff table.
    IF EXISTS (SELECT 1 FROM cv_xml_rows(doc, '/Root/VEJ1')) THEN
        DELETE FROM VEJ1 WHERE VAF01 = app_id;
    END IF;

    INSERT INTO VEJ1 (VAF01, VEJ02, ACE01, BCE01, BCE02, BCE03)
    SELECT app_id, i.n, i.ACE01, coalesce(i.BCE01, 0),
           CASE WHEN i.BCE01 > 0 THEN e.BCE02 ELSE i.BCE02 END,
           CASE WHEN i.BCE01 > 0 THEN e.BCE03 ELSE i.BCE03 END
    FROM cv_item i
    LEFT JOIN BCE1 e ON e.BCE01 = i.BCE01
    ORDER BY i.ord;

    -- Additional operations: removed when the document no longer lists them.
    IF EXISTS (SELECT 1 FROM cv_xml_rows(doc, '/Root/VEK1')) THEN
        DELETE FROM VAF1
        WHERE VAF01A = app_id
          AND VAF01 NOT IN (SELECT o.VAF01 FROM cv_op o WHERE o.VAF01 > 0);
    END IF;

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
    JOIN VAF1 a ON a.VAF01 = app_id
    WHERE coalesce(o.VAF01, 0) <= 0
    ORDER BY o.n;

    UPDATE VAF1 SET VAF10 = 2, RowVersion = VAF1.RowVersion + 1
    WHERE VAF01A = app_id AND VAF10 <> 2;

    DROP TABLE cv_param;
    DROP TABLE cv_head;
    DROP TABLE cv_item;
    DROP TABLE cv_op;

    -- The document's key, committed with its work.
    IF key IS NOT NULL THEN
        INSERT INTO cv_save_keys (save_key, procedure_name, login, saved_at, doc_hash)
        VALUES (key, 'CVOperationApproval', suser_sname(), localtimestamp(0), hash);
    END IF;
END $$;
