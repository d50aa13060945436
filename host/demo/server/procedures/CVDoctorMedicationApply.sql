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
    hash text := cv_sha256(doc);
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

    IF cv_nchar_length(key) > 64 THEN
        PERFORM cv_raise('保存用药申请失败：保存键过长（最多64个字符）。');
    END IF;
    -- A resend of a document this procedure committed.
    IF EXISTS (SELECT 1 FROM cv_save_keys k
               WHERE k.save_key = key AND k.procedure_name = 'CVDoctorMedicationApply'
                 AND k.login IS NOT DISTINCT FROM suser_sname() AND k.doc_hash IS NOT DISTINCT FROM hash) THEN
        RETURN;
    END IF;
    IF EXISTS (SELECT 1 FROM cv_save_keys k WHERE k.save_key = key) THEN
        PERFORM cv_raise('保存用药申请失败：保存键（' || key || '）已用于另一次保存，不能用于这份文档。');
    END IF;

    IF NOT EXISTS (SELECT 1 FROM cv_xml_rows(doc, '/Root/VDZ1')) THEN
        PERFORM cv_raise('保存用药申请失败：文档中没有 /Root/VDZ1 节点。');
    END IF;

    me_approves := EXISTS (SELECT 1 FROM cv_grants g
                           WHERE g.employee_id = me_id AND g.command = 1 AND g.action = 'Action_Approval'
                             AND lower(g.application) = lower('CV.DoctorMedicationApply'));

    DROP TABLE IF EXISTS pg_temp.cv_doc;
    CREATE TEMP TABLE cv_doc ON COMMIT DROP AS
    SELECT n,
           cv_decimal(VDZ01, 10, 0) AS VDZ01, cv_decimal(RowVersion, 10, 0) AS RowVersion,
           cv_decimal(ACF01, 10, 0) AS ACF01, cv_decimal(VAA01, 10, 0) AS VAA01,
           cv_decimal(VAA07, 10, 0) AS VAA07, cv_decimal(BBY01, 10, 0) AS BBY01,
           cv_decimal(VDZ09, 10, 0) AS VDZ09, cv_decimal(VDZ14, 10, 0) AS VDZ14,
           cv_decimal(VDZ17, 10, 0) AS VDZ17, cv_decimal(VDZ18, 18, 4) AS VDZ18,
           cv_decimal(VDZ20, 18, 4) AS VDZ20, cv_decimal(BCE01, 10, 0) AS BCE01,
           cv_decimal(BCE01A, 10, 0) AS BCE01A, VDZ16, VDZ19, VDZ12, VDZ13,
           CASE
               WHEN VDZ01 IS NOT NULL AND cv_decimal(VDZ01, 10, 0) IS NULL THEN 'VDZ01'
               WHEN RowVersion IS NOT NULL AND cv_decimal(RowVersion, 10, 0) IS NULL THEN 'RowVersion'
               WHEN ACF01 IS NOT NULL AND cv_decimal(ACF01, 10, 0) IS NULL THEN 'ACF01'
               WHEN VAA01 IS NOT NULL AND cv_decimal(VAA01, 10, 0) IS NULL THEN 'VAA01'
               WHEN VAA07 IS NOT NULL AND cv_decimal(VAA07, 10, 0) IS NULL THEN 'VAA07'
               WHEN BBY01 IS NOT NULL AND cv_decimal(BBY01, 10, 0) IS NULL THEN 'BBY01'
               WHEN VDZ09 IS NOT NULL AND cv_decimal(VDZ09, 10, 0) IS NULL THEN 'VDZ09'
               WHEN VDZ14 IS NOT NULL AND cv_decimal(VDZ14, 10, 0) IS NULL THEN 'VDZ14'
               WHEN VDZ17 IS NOT NULL AND cv_decimal(VDZ17, 10, 0) IS NULL THEN 'VDZ17'
               WHEN VDZ18 IS NOT NULL AND cv_decimal(VDZ18, 18, 4) IS NULL THEN 'VDZ18'
               WHEN VDZ20 IS NOT NULL AND cv_decimal(VDZ20, 18, 4) IS NULL THEN 'VDZ20'
               WHEN BCE01 IS NOT NULL AND cv_decimal(BCE01, 10, 0) IS NULL THEN 'BCE01'
               WHEN BCE01A IS NOT NULL AND cv_decimal(BCE01A, 10, 0) IS NULL THEN 'BCE01A'
           END AS bad_number
    FROM (SELECT coalesce(cv_int(attrs->>'RecordID'), ord) AS n,
                 nullif(trim(attrs->>'VDZ01'), '') AS VDZ01,
                 nullif(trim(attrs->>'RowVersion'), '') AS RowVersion,
                 nullif(trim(attrs->>'ACF01'), '') AS ACF01,
                 nullif(trim(attrs->>'VAA01'), '') AS VAA01,
                 nullif(trim(attrs->>'VAA07'), '') AS VAA07,
                 nullif(trim(attrs->>'BBY01'), '') AS BBY01,
                 nullif(trim(attrs->>'VDZ09'), '') AS VDZ09,
                 nullif(trim(attrs->>'VDZ14'), '') AS VDZ14,
                 nullif(trim(attrs->>'VDZ17'), '') AS VDZ17,
                 nullif(trim(attrs->>'VDZ18'), '') AS VDZ18,
                 nullif(trim(attrs->>'VDZ20'), '') AS VDZ20,
                 nullif(trim(attrs->>'BCE01'), '') AS BCE01,
                 nullif(trim(attrs->>'BCE01A'), '') AS BCE01A,
                 attrs->>'VDZ16' AS VDZ16,
                 attrs->>'VDZ19' AS VDZ19,
                 substr(replace(nullif(trim(attrs->>'VDZ12'), ''), 'T', ' '), 1, 19) AS VDZ12,
                 substr(replace(nullif(trim(attrs->>'VDZ13'), ''), 'T', ' '), 1, 19) AS VDZ13
          FROM cv_xml_rows(doc, '/Root/VDZ1/Ie')) t;

    -- Each row beside the stored application and the visit it names, with
    -- what it changes.
    DROP TABLE IF EXISTS pg_temp.cv_row;
    CREATE TEMP TABLE cv_row ON COMMIT DROP AS
    SELECT d.*,
           s.VDZ01 AS s_VDZ01, s.RowVersion AS s_RowVersion, s.BCE01 AS s_BCE01, s.BCE03 AS s_BCE03,
           s.VDZ17 AS s_VDZ17, s.BCE01A AS s_BCE01A, s.BCE03A AS s_BCE03A, s.VAA01 AS s_VAA01,
           v.VAA07 AS v_VAA07, v.VAA01 AS v_VAA01, v.ACF01 AS v_ACF01,
           (SELECT count(*) FROM cv_doc x WHERE x.VDZ01 = d.VDZ01) AS copies,
           s.VDZ01 IS NOT NULL AND (
               coalesce(nullif(d.ACF01, 0), s.ACF01) IS DISTINCT FROM s.ACF01
               OR coalesce(d.VAA01, s.VAA01) IS DISTINCT FROM s.VAA01 OR d.VAA07 IS DISTINCT FROM s.VAA07
               OR d.BBY01 IS DISTINCT FROM s.BBY01 OR d.VDZ09 IS DISTINCT FROM s.VDZ09
               OR round(d.VDZ18, 4) IS DISTINCT FROM round(s.VDZ18, 4)
               OR d.VDZ19 IS DISTINCT FROM s.VDZ19) AS application_changed,
           s.VDZ01 IS NOT NULL AND d.VDZ16 IS DISTINCT FROM s.VDZ16 AS remark_changed,
           s.VDZ01 IS NOT NULL AND (
               d.VDZ17 IS DISTINCT FROM s.VDZ17 OR d.BCE01A IS DISTINCT FROM s.BCE01A
               OR cv_datetime(d.VDZ12) IS DISTINCT FROM s.VDZ12
               OR cv_datetime(d.VDZ13) IS DISTINCT FROM s.VDZ13
               OR d.VDZ14 IS DISTINCT FROM s.VDZ14
               OR (round(d.VDZ20, 4) IS DISTINCT FROM round(s.VDZ20, 4)
                   AND NOT (s.BCE01 = me_id AND s.VDZ17 = 0
                            AND round(d.VDZ20, 4) IS NOT DISTINCT FROM round(d.VDZ18, 4))))
               AS approval_changed,
           s.VDZ01 IS NULL AND (
               d.VDZ17 IS DISTINCT FROM 0 OR d.BCE01A IS NOT NULL OR d.VDZ12 IS NOT NULL
               OR d.VDZ13 IS NOT NULL OR d.VDZ14 IS NOT NULL
               OR (d.VDZ20 IS NOT NULL AND round(d.VDZ20, 4) IS DISTINCT FROM round(d.VDZ18, 4)))
               AS new_with_approval
    FROM cv_doc d
    LEFT JOIN VDZ1 s ON s.VDZ01 = d.VDZ01 AND d.VDZ01 > 0
    LEFT JOIN VAC1 v ON v.VAA07 = d.VAA07;

    SELECT p.n, p.message INTO problem FROM (
        SELECT r.n, CASE
            WHEN r.bad_number IS NOT NULL
                THEN '的' || r.bad_number || '不是有效的数值（超出范围、小数位过多或不是数字）'
            WHEN r.VDZ01 > 0 AND r.s_VDZ01 IS NULL
                THEN '用药申请不存在或已被删除（VDZ01=' || r.VDZ01 || '）'
            WHEN r.VDZ01 > 0 AND r.copies > 1
                THEN '同一用药申请出现了多次（VDZ01=' || r.VDZ01 || '）'
            WHEN r.approval_changed AND r.s_VDZ17 = 1 AND r.s_BCE01A IS DISTINCT FROM me_id
                THEN '该申请已由' || coalesce(r.s_BCE03A, r.s_BCE01A::text) || '审批，不能再修改'
            WHEN r.s_VDZ01 IS NOT NULL AND r.RowVersion IS DISTINCT FROM r.s_RowVersion
                THEN '用药申请（VDZ01=' || r.VDZ01 || '）在加载后已被修改，请刷新后重试'
            WHEN r.s_VDZ01 IS NULL AND r.BCE01 IS NOT NULL AND r.BCE01 IS DISTINCT FROM me_id
                THEN '申请医生（BCE01=' || r.BCE01 || '）不是当前登录用户'
            WHEN r.VAA07 IS NULL THEN '就诊ID不能为空'
            WHEN r.v_VAA07 IS NULL THEN '就诊不存在（VAA07=' || r.VAA07 || '）'
            WHEN r.VAA01 IS NULL AND r.s_VDZ01 IS NULL THEN '患者不能为空'
            WHEN coalesce(r.VAA01, r.s_VAA01) IS DISTINCT FROM r.v_VAA01
                THEN '患者（VAA01=' || coalesce(r.VAA01, r.s_VAA01) || '）不是就诊（VAA07=' || r.VAA07 || '）的患者'
            WHEN coalesce(r.ACF01, 0) <> 0 AND r.ACF01 IS DISTINCT FROM r.v_ACF01
                THEN '业务范围（ACF01=' || r.ACF01 || '）与就诊（VAA07=' || r.VAA07 || '）不符'
            WHEN r.BBY01 IS NULL THEN '药品名称不能为空'
            WHEN NOT EXISTS (SELECT 1 FROM BBY1 y WHERE y.BBY01 = r.BBY01)
                THEN '药品不存在（BBY01=' || r.BBY01 || '）'
            WHEN r.VDZ09 IS NULL THEN '申请用药天数不能为空'
            WHEN r.VDZ09 NOT BETWEEN 1 AND 365 THEN '申请用药天数必须在1到365之间'
            WHEN r.VDZ18 IS NOT NULL AND (r.VDZ18 <= 0 OR r.VDZ18 > 100000)
                THEN '药品用量必须大于0且不超过100000'
            WHEN r.VDZ20 IS NOT NULL AND r.VDZ20 NOT BETWEEN 0 AND 100000
                THEN '审批用药数量必须在0到100000之间'
            WHEN r.VDZ14 IS NOT NULL AND r.VDZ14 NOT BETWEEN 0 AND 365
                THEN '审批用药天数必须在0到365之间'
            WHEN (r.VDZ12 IS NOT NULL AND cv_datetime(r.VDZ12) IS NULL)
              OR (r.VDZ13 IS NOT NULL AND cv_datetime(r.VDZ13) IS NULL) THEN '日期格式无效'
            WHEN cv_datetime(r.VDZ13) < cv_datetime(r.VDZ12) THEN '审批用药终止时间不能早于开始时间'
            WHEN r.VDZ17 IS NULL OR r.VDZ17 NOT IN (0, 1) THEN '审批状态无效'
            WHEN r.VDZ17 = 1 AND r.BCE01A IS NULL THEN '审批人不能为空'
            WHEN r.s_VDZ01 IS NULL AND r.VDZ17 = 1 AND r.BCE01A = me_id
                THEN '不能审批本人提交的用药申请'
            WHEN r.new_with_approval THEN '新的用药申请不能包含审批内容'
            WHEN r.application_changed AND r.s_VDZ17 = 1
                THEN '用药申请（VDZ01=' || r.VDZ01 || '）已审批，不能修改申请内容'
            WHEN r.application_changed AND r.s_BCE01 IS DISTINCT FROM me_id
                THEN '只有申请医生' || coalesce(r.s_BCE03, r.s_BCE01::text) || '能修改用药申请（VDZ01='
                     || r.VDZ01 || '）的申请内容'
            WHEN r.remark_changed AND r.s_BCE01 IS DISTINCT FROM me_id AND NOT me_approves
                THEN '只有申请医生或审批人能修改用药申请（VDZ01=' || r.VDZ01 || '）的备注'
            WHEN r.approval_changed AND NOT me_approves
                THEN '用户' || me_name || '没有审批用药申请的权限'
            WHEN r.approval_changed AND r.s_BCE01 = me_id THEN '不能审批本人提交的用药申请'
            WHEN r.approval_changed AND r.VDZ17 = 1 AND r.BCE01A IS DISTINCT FROM me_id
                THEN '审批人（BCE01A=' || r.BCE01A || '）不是当前登录用户'
        END AS message
        FROM cv_row r
    ) p
    WHERE p.message IS NOT NULL ORDER BY p.n LIMIT 1;
    IF FOUND THEN
        PERFORM cv_raise('保存用药申请失败：第' || problem.n || '行' || problem.message || '。');
    END IF;

    -- Existing applications that the document changes; each write raises the
    -- row's version. The scope is the visit's, the approver's name the staff
    -- table's, and an approval change is stamped with the server's clock.
    UPDATE VDZ1 SET
        ACF01 = r.v_ACF01,
        VAA01 = r.v_VAA01,
        VAA07 = r.VAA07,
        BBY01 = r.BBY01,
        VDZ09 = r.VDZ09,
        VDZ16 = r.VDZ16,
        VDZ18 = r.VDZ18,
        VDZ19 = r.VDZ19,
        VDZ12 = cv_datetime(r.VDZ12),
        VDZ13 = cv_datetime(r.VDZ13),
        VDZ14 = r.VDZ14,
        VDZ15 = CASE WHEN r.approval_changed THEN localtimestamp(0) ELSE VDZ1.VDZ15 END,
        VDZ17 = r.VDZ17,
        VDZ20 = r.VDZ20,
        BCE01A = r.BCE01A,
        BCE03A = (SELECT e.BCE03 FROM BCE1 e WHERE e.BCE01 = r.BCE01A),
        RowVersion = VDZ1.RowVersion + 1
    FROM cv_row r
    WHERE VDZ1.VDZ01 = r.s_VDZ01
      AND (r.application_changed OR r.remark_changed OR r.approval_changed);

    -- New applications of the login, in the order of the grid, applied now.
    INSERT INTO VDZ1 (ACF01, VAA01, VAA07, BBY01, VDZ08, VDZ09, VDZ15, VDZ16, VDZ17, VDZ18, VDZ19,
                      VDZ20, BCE01, BCE03)
    SELECT r.v_ACF01, r.v_VAA01, r.VAA07, r.BBY01, localtimestamp(0), r.VDZ09,
           localtimestamp(0), r.VDZ16, 0, r.VDZ18, r.VDZ19, r.VDZ20, me_id, me_name
    FROM cv_row r
    WHERE r.s_VDZ01 IS NULL
    ORDER BY r.n;

    DROP TABLE cv_row;
    DROP TABLE cv_doc;

    -- The document's key, committed with its work.
    IF key IS NOT NULL THEN
        INSERT INTO cv_save_keys (save_key, procedure_name, login, saved_at, doc_hash)
        VALUES (key, 'CVDoctorMedicationApply', suser_sname(), localtimestamp(0), hash);
    END IF;
END $$;
