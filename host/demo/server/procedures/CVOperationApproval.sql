-- The server edition of procedures/CVOperationApproval.sql: the same checks
-- in the same order, the same messages, the same writes. Keep the two in
-- step; the comments there describe the rules.
CREATE OR REPLACE FUNCTION CVOperationApproval(doc text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    me_id bigint;
    me_name text;
    key text := cv_save_key(doc);
    app_id bigint;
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

    IF EXISTS (SELECT 1 FROM cv_save_keys k WHERE k.save_key = key) THEN
        RETURN;
    END IF;

    WITH param AS (
        SELECT cv_int(attrs->>'UserID') AS UserID
        FROM cv_xml_rows(doc, '/Root/Param/Ie') LIMIT 1
    ),
    head AS (
        SELECT cv_int(attrs->>'VAF01') AS VAF01,
               substr(replace(nullif(trim(attrs->>'VAF14'), ''), 'T', ' '), 1, 19) AS VAF14,
               nullif(trim(attrs->>'VAF22'), '') AS VAF22,
               cv_int(attrs->>'VAF35') AS VAF35,
               cv_int(attrs->>'VAA01') AS VAA01,
               cv_int(attrs->>'VAF06') AS VAF06,
               cv_int(attrs->>'VAF04') AS VAF04,
               cv_int(attrs->>'BBX01') AS BBX01
        FROM cv_xml_rows(doc, '/Root/VEI1/Ie')
    ),
    app AS (
        SELECT a.VAF01, a.BCE01A, a.BCE03A, a.VAA01, a.VAF06, a.VAF04, a.BBX01 FROM VAF1 a
        WHERE a.VAF01 = (SELECT VAF01 FROM head LIMIT 1) AND a.BDA01 = 'S' AND a.VAF01A IS NULL
    ),
    item AS (
        SELECT coalesce(cv_int(attrs->>'RecordID'), ord) AS n,
               cv_int(attrs->>'VAF01') AS VAF01,
               nullif(trim(attrs->>'ACE01'), '') AS ACE01,
               cv_int(attrs->>'BCE01') AS BCE01
        FROM cv_xml_rows(doc, '/Root/VEJ1/Ie')
    ),
    op AS (
        SELECT coalesce(cv_int(attrs->>'RecordID'), ord) AS n,
               cv_int(attrs->>'VAF01') AS VAF01,
               cv_int(attrs->>'VAF01A') AS VAF01A,
               cv_int(attrs->>'BBX01') AS BBX01,
               cv_int(attrs->>'BCK01B') AS BCK01B
        FROM cv_xml_rows(doc, '/Root/VEK1/Ie')
    ),
    problem (k, message) AS (
        SELECT 0::bigint, CASE
            WHEN NOT EXISTS (SELECT 1 FROM param WHERE UserID > 0)
                THEN '缺少审批人（/Root/Param/Ie 的 UserID）'
            WHEN (SELECT UserID FROM param) IS DISTINCT FROM me_id
                THEN '审批人（UserID=' || (SELECT UserID FROM param) || '）不是当前登录用户'
            WHEN (SELECT count(*) FROM head) <> 1
                THEN '文档必须包含且只包含一张手术申请单（/Root/VEI1/Ie）'
            WHEN NOT EXISTS (SELECT 1 FROM app)
                THEN '手术申请不存在或已被删除（VAF01=' || coalesce((SELECT VAF01 FROM head)::text, '') || '）'
            WHEN (SELECT BCE01A FROM app) = (SELECT UserID FROM param)
                THEN '不能审批本人提交的手术申请'
            WHEN EXISTS (SELECT 1 FROM VEI1 e, param p WHERE e.VAF01 = (SELECT VAF01 FROM app) AND e.BCE01 <> p.UserID)
                THEN '该手术申请已由' || (SELECT e.BCE03 FROM VEI1 e WHERE e.VAF01 = (SELECT VAF01 FROM app)) || '审批，不能再次审批'
            WHEN EXISTS (SELECT 1 FROM head h, app a
                         WHERE coalesce(h.VAA01, a.VAA01) IS DISTINCT FROM a.VAA01
                            OR coalesce(h.VAF06, a.VAF06) IS DISTINCT FROM a.VAF06
                            OR coalesce(h.VAF04, a.VAF04) IS DISTINCT FROM a.VAF04
                            OR coalesce(h.BBX01, a.BBX01) IS DISTINCT FROM a.BBX01)
                THEN '手术申请（VAF01=' || (SELECT VAF01 FROM app) || '）在加载后已被'
                     || coalesce((SELECT BCE03A FROM app), '申请医生') || '修改，请刷新后重试'
            WHEN (SELECT VAF22 FROM head) IS NULL THEN '拟施手术不能为空'
            WHEN (SELECT cv_datetime(VAF14) FROM head) IS NULL THEN '申请时间无效'
        END
        UNION ALL
        SELECT 1000000 + i.n, '手术申请单第' || i.n || '行' || CASE
            WHEN i.VAF01 IS NOT NULL AND i.VAF01 <> (SELECT VAF01 FROM head)
                THEN '不属于本申请（VAF01=' || i.VAF01 || '）'
            WHEN i.ACE01 IS NULL OR NOT (i.ACE01 ~ '^02[0-9]' OR EXISTS (SELECT 1 FROM ACE1 c WHERE c.ACE01 = i.ACE01))
                THEN '未选择分类'
            WHEN coalesce(i.BCE01, 0) <= 0 AND EXISTS (SELECT 1 FROM ACE1 c WHERE c.ACE01 = i.ACE01 AND c.ACE03 = 1)
                THEN '未选择人员'
            WHEN i.BCE01 > 0 AND NOT EXISTS (SELECT 1 FROM BCE1 e WHERE e.BCE01 = i.BCE01)
                THEN '人员不存在（BCE01=' || i.BCE01 || '）'
        END
        FROM item i
        UNION ALL
        SELECT 2000000 + o.n, '附加手术第' || o.n || '行' || CASE
            WHEN o.VAF01A IS NOT NULL AND o.VAF01A <> (SELECT VAF01 FROM head)
                THEN '不属于本申请（VAF01A=' || o.VAF01A || '）'
            WHEN o.VAF01 > 0 AND NOT EXISTS (SELECT 1 FROM VAF1 x WHERE x.VAF01 = o.VAF01 AND x.VAF01A = (SELECT VAF01 FROM head))
                THEN '不存在或不属于本申请（VAF01=' || o.VAF01 || '）'
            WHEN o.VAF01 > 0 AND (SELECT count(*) FROM op x WHERE x.VAF01 = o.VAF01) > 1
                THEN '重复（VAF01=' || o.VAF01 || '）'
            WHEN coalesce(o.BBX01, 0) <= 0 THEN '未从手术目录中选择手术'
            WHEN NOT EXISTS (SELECT 1 FROM BBX1 b WHERE b.BBX01 = o.BBX01 AND b.BDA01 = 'S')
                THEN '手术不存在（BBX01=' || o.BBX01 || '）'
            WHEN o.BCK01B IS NOT NULL AND NOT EXISTS (SELECT 1 FROM BCK1 k WHERE k.BCK01 = o.BCK01B)
                THEN '执行科室不存在（BCK01B=' || o.BCK01B || '）'
        END
        FROM op o
    )
    SELECT p.message INTO message FROM problem p WHERE p.message IS NOT NULL ORDER BY p.k LIMIT 1;
    IF message IS NOT NULL THEN
        PERFORM cv_raise('手术审批失败：' || message || '。');
    END IF;

    app_id := (SELECT cv_int(attrs->>'VAF01') FROM cv_xml_rows(doc, '/Root/VEI1/Ie'));

    -- The header as the approver completed it.
    UPDATE VAF1 SET VAF14 = cv_datetime(substr(replace(nullif(trim(h.attrs->>'VAF14'), ''), 'T', ' '), 1, 19)),
                    VAF22 = nullif(trim(h.attrs->>'VAF22'), ''),
                    VAF23 = nullif(trim(h.attrs->>'VAF23'), ''),
                    VAF35 = coalesce(cv_int(h.attrs->>'VAF35'), 0),
                    VAF10 = 2
    FROM cv_xml_rows(doc, '/Root/VEI1/Ie') h
    WHERE VAF1.VAF01 = app_id;

    -- The approval and its approver, the login; approving again renews the time.
    INSERT INTO VEI1 (VAF01, BCE01, BCE03, VEI04)
    VALUES (app_id, me_id, me_name, localtimestamp(0))
    ON CONFLICT (VAF01) DO UPDATE SET BCE01 = excluded.BCE01, BCE03 = excluded.BCE03, VEI04 = excluded.VEI04;

    -- Items: replaced by the document's, in its order.
    IF EXISTS (SELECT 1 FROM cv_xml_rows(doc, '/Root/VEJ1')) THEN
        DELETE FROM VEJ1 WHERE VAF01 = app_id;
    END IF;

    INSERT INTO VEJ1 (VAF01, VEJ02, ACE01, BCE01, BCE02, BCE03)
    SELECT app_id,
           coalesce(cv_int(attrs->>'RecordID'), ord),
           trim(attrs->>'ACE01'),
           coalesce(cv_int(attrs->>'BCE01'), 0),
           attrs->>'BCE02',
           attrs->>'BCE03'
    FROM cv_xml_rows(doc, '/Root/VEJ1/Ie')
    ORDER BY ord;

    -- Additional operations: removed when the document no longer lists them.
    IF EXISTS (SELECT 1 FROM cv_xml_rows(doc, '/Root/VEK1')) THEN
        DELETE FROM VAF1
        WHERE VAF01A = app_id
          AND VAF01 NOT IN (SELECT cv_int(attrs->>'VAF01') FROM cv_xml_rows(doc, '/Root/VEK1/Ie')
                            WHERE cv_int(attrs->>'VAF01') > 0);
    END IF;

    UPDATE VAF1 SET BBX01 = o.BBX01,
        VAF22 = coalesce(o.VAF22, (SELECT b.BBX05 FROM BBX1 b WHERE b.BBX01 = o.BBX01)),
        BCK01B = o.BCK01B
    FROM (SELECT cv_int(attrs->>'VAF01') AS VAF01, cv_int(attrs->>'BBX01') AS BBX01,
                 nullif(trim(attrs->>'VAF22'), '') AS VAF22, cv_int(attrs->>'BCK01B') AS BCK01B
          FROM cv_xml_rows(doc, '/Root/VEK1/Ie')) o
    WHERE o.VAF01 > 0 AND VAF1.VAF01 = o.VAF01;

    INSERT INTO VAF1 (VAF01A, VAA01, VAF04, VAF06, BDA01, BBX01, VAF10, VAF14, VAF22, BCK01B, BCK01C, BCE01A, BCE03A)
    SELECT a.VAF01, a.VAA01, a.VAF04, a.VAF06, 'S', o.BBX01, 2, a.VAF14,
           coalesce(o.VAF22, (SELECT b.BBX05 FROM BBX1 b WHERE b.BBX01 = o.BBX01)),
           o.BCK01B, a.BCK01C, a.BCE01A, a.BCE03A
    FROM (SELECT coalesce(cv_int(attrs->>'RecordID'), ord) AS n, cv_int(attrs->>'VAF01') AS VAF01,
                 cv_int(attrs->>'BBX01') AS BBX01, nullif(trim(attrs->>'VAF22'), '') AS VAF22,
                 cv_int(attrs->>'BCK01B') AS BCK01B
          FROM cv_xml_rows(doc, '/Root/VEK1/Ie')) o
    JOIN VAF1 a ON a.VAF01 = app_id
    WHERE coalesce(o.VAF01, 0) <= 0
    ORDER BY o.n;

    UPDATE VAF1 SET VAF10 = 2 WHERE VAF01A = app_id;

    IF key IS NOT NULL THEN
        INSERT INTO cv_save_keys (save_key, procedure_name, login, saved_at)
        VALUES (key, 'CVOperationApproval', suser_sname(), localtimestamp(0));
    END IF;
END $$;
