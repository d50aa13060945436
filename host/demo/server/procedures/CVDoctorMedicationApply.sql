-- The server edition of procedures/CVDoctorMedicationApply.sql: the same
-- checks in the same order, the same messages, the same writes. Keep the two
-- in step; the comments there describe the rules.
CREATE OR REPLACE FUNCTION CVDoctorMedicationApply(doc text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    me_id bigint;
    me_name text;
    me_approves boolean;
    key text := cv_save_key(doc);
    problem record;
BEGIN
    PERFORM cv_lock_saves('CVDoctorMedicationApply');

    SELECT e.BCE01, e.BCE03 INTO me_id, me_name FROM BCE1 e WHERE CAST(e.BCE01 AS text) = suser_sname();
    IF me_id IS NULL THEN
        PERFORM cv_raise('保存用药申请失败：当前登录用户（' || coalesce(suser_sname(), '未登录') || '）不是本院职工。');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM cv_grants g
                   WHERE g.employee_id = me_id AND g.command = 1 AND g.action IS NULL
                     AND lower(g.application) = lower('CV.DoctorMedicationApply')) THEN
        PERFORM cv_raise('保存用药申请失败：用户' || me_name || '没有医生用药申请管理的权限。');
    END IF;

    -- A resend of a document this procedure committed.
    IF EXISTS (SELECT 1 FROM cv_save_keys k WHERE k.save_key = key) THEN
        RETURN;
    END IF;

    IF NOT EXISTS (SELECT 1 FROM cv_xml_rows(doc, '/Root/VDZ1')) THEN
        PERFORM cv_raise('保存用药申请失败：文档中没有 /Root/VDZ1 节点。');
    END IF;

    me_approves := EXISTS (SELECT 1 FROM cv_grants g
                           WHERE g.employee_id = me_id AND g.command = 1 AND g.action = 'Action_Approval'
                             AND lower(g.application) = lower('CV.DoctorMedicationApply'));

    DROP TABLE IF EXISTS pg_temp.cv_doc;
    CREATE TEMP TABLE cv_doc ON COMMIT DROP AS
    SELECT coalesce(cv_int(attrs->>'RecordID'), ord) AS n,
           cv_int(attrs->>'VDZ01') AS VDZ01,
           cv_int(attrs->>'ACF01') AS ACF01,
           cv_int(attrs->>'VAA01') AS VAA01,
           cv_int(attrs->>'VAA07') AS VAA07,
           cv_int(attrs->>'BBY01') AS BBY01,
           cv_int(attrs->>'VDZ09') AS VDZ09,
           cv_int(attrs->>'VDZ14') AS VDZ14,
           cv_int(attrs->>'VDZ17') AS VDZ17,
           cv_number(attrs->>'VDZ18') AS VDZ18,
           cv_number(attrs->>'VDZ20') AS VDZ20,
           cv_int(attrs->>'BCE01') AS BCE01,
           cv_int(attrs->>'BCE01A') AS BCE01A,
           attrs->>'VDZ16' AS VDZ16,
           attrs->>'VDZ19' AS VDZ19,
           substr(replace(nullif(trim(attrs->>'VDZ08'), ''), 'T', ' '), 1, 19) AS VDZ08,
           substr(replace(nullif(trim(attrs->>'VDZ12'), ''), 'T', ' '), 1, 19) AS VDZ12,
           substr(replace(nullif(trim(attrs->>'VDZ13'), ''), 'T', ' '), 1, 19) AS VDZ13,
           substr(replace(nullif(trim(attrs->>'VDZ15'), ''), 'T', ' '), 1, 19) AS VDZ15
    FROM cv_xml_rows(doc, '/Root/VDZ1/Ie');

    SELECT p.n, p.message INTO problem FROM (
        SELECT d.n, CASE
            WHEN d.VDZ01 > 0 AND s.VDZ01 IS NULL
                THEN '用药申请不存在或已被删除（VDZ01=' || d.VDZ01 || '）'
            WHEN d.VDZ01 > 0 AND (SELECT count(*) FROM cv_doc x WHERE x.VDZ01 = d.VDZ01) > 1
                THEN '同一用药申请出现了多次（VDZ01=' || d.VDZ01 || '）'
            WHEN s.VDZ01 IS NULL AND d.BCE01 IS NOT NULL AND d.BCE01 IS DISTINCT FROM me_id
                THEN '申请医生（BCE01=' || d.BCE01 || '）不是当前登录用户'
            WHEN coalesce(d.VAA01, s.VAA01) IS NULL THEN '患者不能为空'
            WHEN d.VAA07 IS NULL THEN '就诊ID不能为空'
            WHEN d.BBY01 IS NULL THEN '药品名称不能为空'
            WHEN NOT EXISTS (SELECT 1 FROM BBY1 y WHERE y.BBY01 = d.BBY01)
                THEN '药品不存在（BBY01=' || d.BBY01 || '）'
            WHEN d.VDZ09 IS NULL THEN '申请用药天数不能为空'
            WHEN d.VDZ09 <= 0 THEN '申请用药天数必须大于0'
            WHEN d.VDZ18 IS NOT NULL AND d.VDZ18 <= 0 THEN '药品用量必须大于0'
            WHEN d.VDZ20 IS NOT NULL AND d.VDZ20 < 0 THEN '审批用药数量不能为负数'
            WHEN d.VDZ14 IS NOT NULL AND d.VDZ14 < 0 THEN '审批用药天数不能为负数'
            WHEN (d.VDZ08 IS NOT NULL AND cv_datetime(d.VDZ08) IS NULL)
              OR (d.VDZ12 IS NOT NULL AND cv_datetime(d.VDZ12) IS NULL)
              OR (d.VDZ13 IS NOT NULL AND cv_datetime(d.VDZ13) IS NULL)
              OR (d.VDZ15 IS NOT NULL AND cv_datetime(d.VDZ15) IS NULL) THEN '日期格式无效'
            WHEN d.VDZ12 IS NOT NULL AND d.VDZ13 IS NOT NULL AND cv_datetime(d.VDZ13) < cv_datetime(d.VDZ12)
                THEN '审批用药终止时间不能早于开始时间'
            WHEN d.VDZ17 IS NULL OR d.VDZ17 NOT IN (0, 1) THEN '审批状态无效'
            WHEN s.VDZ17 = 1 AND d.BCE01A IS DISTINCT FROM s.BCE01A
                THEN '该申请已由' || coalesce(s.BCE03A, s.BCE01A::text) || '审批，不能再修改'
            WHEN s.VDZ17 = 1 AND s.BCE01A IS DISTINCT FROM me_id
             AND (d.VDZ17 = 0 OR cv_datetime(d.VDZ12) IS DISTINCT FROM s.VDZ12
                  OR cv_datetime(d.VDZ13) IS DISTINCT FROM s.VDZ13 OR d.VDZ14 IS DISTINCT FROM s.VDZ14
                  OR d.VDZ20 IS DISTINCT FROM s.VDZ20)
                THEN '该申请已由' || coalesce(s.BCE03A, s.BCE01A::text) || '审批，不能再修改'
            WHEN d.VDZ17 = 1 AND d.BCE01A IS NULL THEN '审批人不能为空'
            WHEN d.VDZ17 = 1 AND d.BCE01A = coalesce(s.BCE01, me_id) THEN '不能审批本人提交的用药申请'
            WHEN d.VDZ17 IS DISTINCT FROM coalesce(s.VDZ17, 0) AND NOT me_approves
                THEN '用户' || me_name || '没有审批用药申请的权限'
            WHEN d.VDZ17 = 1 AND coalesce(s.VDZ17, 0) = 0 AND d.BCE01A IS DISTINCT FROM me_id
                THEN '审批人（BCE01A=' || d.BCE01A || '）不是当前登录用户'
            WHEN s.VDZ01 IS NOT NULL AND s.BCE01 IS DISTINCT FROM me_id
             AND (coalesce(d.ACF01, s.ACF01) IS DISTINCT FROM s.ACF01
                  OR coalesce(d.VAA01, s.VAA01) IS DISTINCT FROM s.VAA01
                  OR d.VAA07 IS DISTINCT FROM s.VAA07 OR d.BBY01 IS DISTINCT FROM s.BBY01
                  OR d.VDZ09 IS DISTINCT FROM s.VDZ09
                  OR round(d.VDZ18, 4) IS DISTINCT FROM round(s.VDZ18, 4)
                  OR d.VDZ19 IS DISTINCT FROM s.VDZ19)
                THEN '用药申请（VDZ01=' || s.VDZ01 || '）在加载后已被' || coalesce(s.BCE03, s.BCE01::text)
                     || '修改，请刷新后重试'
        END AS message
        FROM cv_doc d
        LEFT JOIN VDZ1 s ON s.VDZ01 = d.VDZ01 AND d.VDZ01 > 0
    ) p
    WHERE p.message IS NOT NULL ORDER BY p.n LIMIT 1;
    IF FOUND THEN
        PERFORM cv_raise('保存用药申请失败：第' || problem.n || '行' || problem.message || '。');
    END IF;

    UPDATE VDZ1 SET
        ACF01 = CASE WHEN VDZ1.VDZ17 = 0 THEN coalesce(d.ACF01, VDZ1.ACF01) ELSE VDZ1.ACF01 END,
        VAA01 = CASE WHEN VDZ1.VDZ17 = 0 THEN coalesce(d.VAA01, VDZ1.VAA01) ELSE VDZ1.VAA01 END,
        VAA07 = CASE WHEN VDZ1.VDZ17 = 0 THEN d.VAA07 ELSE VDZ1.VAA07 END,
        BBY01 = CASE WHEN VDZ1.VDZ17 = 0 THEN d.BBY01 ELSE VDZ1.BBY01 END,
        VDZ09 = CASE WHEN VDZ1.VDZ17 = 0 THEN d.VDZ09 ELSE VDZ1.VDZ09 END,
        VDZ16 = CASE WHEN VDZ1.VDZ17 = 0 THEN d.VDZ16 ELSE VDZ1.VDZ16 END,
        VDZ18 = CASE WHEN VDZ1.VDZ17 = 0 THEN d.VDZ18 ELSE VDZ1.VDZ18 END,
        VDZ19 = CASE WHEN VDZ1.VDZ17 = 0 THEN d.VDZ19 ELSE VDZ1.VDZ19 END,
        VDZ12 = cv_datetime(d.VDZ12),
        VDZ13 = cv_datetime(d.VDZ13),
        VDZ14 = d.VDZ14,
        VDZ15 = CASE WHEN d.VDZ17 <> VDZ1.VDZ17 THEN coalesce(cv_datetime(d.VDZ15), localtimestamp(0))
                     ELSE coalesce(cv_datetime(d.VDZ15), VDZ1.VDZ15) END,
        VDZ17 = d.VDZ17,
        VDZ20 = d.VDZ20,
        BCE01A = d.BCE01A,
        BCE03A = (SELECT e.BCE03 FROM BCE1 e WHERE e.BCE01 = d.BCE01A)
    FROM cv_doc d
    WHERE d.VDZ01 > 0 AND VDZ1.VDZ01 = d.VDZ01;

    INSERT INTO VDZ1 (ACF01, VAA01, VAA07, BBY01, VDZ08, VDZ09, VDZ12, VDZ13, VDZ14, VDZ15, VDZ16,
                      VDZ17, VDZ18, VDZ19, VDZ20, BCE01, BCE03, BCE01A, BCE03A)
    SELECT d.ACF01, d.VAA01, d.VAA07, d.BBY01, coalesce(cv_datetime(d.VDZ08), localtimestamp(0)),
           d.VDZ09, cv_datetime(d.VDZ12), cv_datetime(d.VDZ13), d.VDZ14,
           coalesce(cv_datetime(d.VDZ15), localtimestamp(0)), d.VDZ16,
           d.VDZ17, d.VDZ18, d.VDZ19, d.VDZ20, me_id, me_name,
           d.BCE01A, (SELECT e.BCE03 FROM BCE1 e WHERE e.BCE01 = d.BCE01A)
    FROM cv_doc d
    WHERE coalesce(d.VDZ01, 0) <= 0
    ORDER BY d.n;

    DROP TABLE cv_doc;

    IF key IS NOT NULL THEN
        INSERT INTO cv_save_keys (save_key, procedure_name, login, saved_at)
        VALUES (key, 'CVDoctorMedicationApply', suser_sname(), localtimestamp(0));
    END IF;
END $$;
