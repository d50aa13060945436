-- The server edition of procedures/CvDocMedApply_VFK1_Edit.sql: the same
-- checks in the same order, the same messages, the same writes. Keep the two
-- in step; the comments there describe the rules.
CREATE OR REPLACE FUNCTION CvDocMedApply_VFK1_Edit(lxml text, operate integer, lbce01 integer,
                                                   lbce03 text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    me_id bigint;
    me_name text;
    key text := cv_save_key(lxml);
    hash text := cv_sha256(lxml || chr(10) || 'operate=' || coalesce(operate::text, ''));
    message text;
BEGIN
    PERFORM cv_lock_saves('CvDocMedApply_VFK1_Edit');

    SELECT e.BCE01, e.BCE03 INTO me_id, me_name FROM BCE1 e WHERE CAST(e.BCE01 AS text) = suser_sname();
    IF me_id IS NULL THEN
        PERFORM cv_raise('处方审核失败：当前登录用户（' || coalesce(suser_sname(), '未登录') || '）不是本院职工。');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM cv_grants g
                   WHERE g.employee_id = me_id AND g.command = 3 AND g.action IS NULL
                     AND lower(g.application) = lower('CV.DoctorMedicationApply')) THEN
        PERFORM cv_raise('处方审核失败：用户' || me_name || '没有药师处方审核管理的权限。');
    END IF;

    IF cv_nchar_length(key) > 64 THEN
        PERFORM cv_raise('处方审核失败：保存键过长（最多64个字符）。');
    END IF;
    -- A resend of a document this procedure committed.
    IF EXISTS (SELECT 1 FROM cv_save_keys k
               WHERE k.save_key = key AND k.procedure_name = 'CvDocMedApply_VFK1_Edit'
                 AND k.login IS NOT DISTINCT FROM suser_sname() AND k.doc_hash IS NOT DISTINCT FROM hash) THEN
        RETURN;
    END IF;
    IF EXISTS (SELECT 1 FROM cv_save_keys k WHERE k.save_key = key) THEN
        PERFORM cv_raise('处方审核失败：保存键（' || key || '）已用于另一次保存，不能用于这份文档。');
    END IF;

    -- The ticked rows and the records they name.
    DROP TABLE IF EXISTS pg_temp.cv_audit;
    CREATE TEMP TABLE cv_audit ON COMMIT DROP AS
    SELECT d.*, coalesce(d.VFK01, (SELECT max(f.VFK01) FROM VFK1 f WHERE f.CBM01 = d.CBM01)) AS id
    FROM (SELECT coalesce(cv_int(attrs->>'RecordID'), ord) AS n,
                 nullif(trim(attrs->>'VFK01'), '') AS VFK01_text,
                 nullif(trim(attrs->>'CBM01'), '') AS CBM01_text,
                 nullif(trim(attrs->>'RowVersion'), '') AS RowVersion_text,
                 cv_decimal(nullif(trim(attrs->>'VFK01'), ''), 10, 0) AS VFK01,
                 cv_decimal(nullif(trim(attrs->>'CBM01'), ''), 10, 0) AS CBM01,
                 cv_decimal(nullif(trim(attrs->>'RowVersion'), ''), 10, 0) AS RowVersion,
                 cv_visible(attrs->>'VFK13') AS VFK13,
                 attrs->>'VAA05' AS VAA05
          FROM cv_xml_rows(lxml, '/Root/VFK1/Ie')
          WHERE coalesce(cv_int(attrs->>'FCheck'), 1) <> 0) d;

    WITH problem (k, message) AS (
        SELECT 0::bigint, CASE
            WHEN coalesce(operate, 0) NOT IN (1, 2)
                THEN '审核操作无效（只能是1审核通过或2审核不通过）'
            WHEN lbce01 IS DISTINCT FROM me_id
                THEN '审核药师（BCE01=' || coalesce(lbce01::text, '') || '）不是当前登录用户'
        END
        UNION ALL
        SELECT t.n, '第' || t.n || '行' || coalesce('（' || t.VAA05 || '）', '') || CASE
            WHEN t.VFK01_text IS NOT NULL AND t.VFK01 IS NULL THEN '的VFK01不是有效的数值'
            WHEN t.CBM01_text IS NOT NULL AND t.CBM01 IS NULL THEN '的CBM01不是有效的数值'
            WHEN t.RowVersion_text IS NOT NULL AND t.RowVersion IS NULL THEN '的RowVersion不是有效的数值'
            WHEN f.VFK01 IS NULL
                THEN '审核记录不存在（医嘱ID=' || coalesce(t.CBM01::text, '') || '）'
            WHEN (SELECT count(*) FROM cv_audit x WHERE x.id = t.id) > 1
                THEN '处方出现了多次（VFK01=' || t.id || '）'
            WHEN f.VFK12 = 3 THEN '处方已强行通过，不能再审核'
            WHEN f.VFK12 IN (1, 2)
                THEN '处方已由' || coalesce(f.BCE03B, f.BCE01B::text, '')
                     || CASE WHEN f.VFK12 = 1 THEN '审核通过' ELSE '审核不通过' END
                     || '，只能审核待审核的处方'
            WHEN t.RowVersion IS DISTINCT FROM f.RowVersion
                THEN '处方审核记录（VFK01=' || f.VFK01 || '）在加载后已被修改，请刷新后重试'
            WHEN operate = 2 AND t.VFK13 IS NULL
                THEN '审核不通过必须填写不通过原因'
        END
        FROM cv_audit t
        LEFT JOIN VFK1 f ON f.VFK01 = t.id
    )
    SELECT p.message INTO message FROM problem p WHERE p.message IS NOT NULL ORDER BY p.k LIMIT 1;
    IF message IS NOT NULL THEN
        PERFORM cv_raise('处方审核失败：' || message || '。');
    END IF;

    UPDATE VFK1 SET
        VFK12 = operate,
        VFK13 = t.VFK13,
        VFK15 = localtimestamp(0),
        BCE01B = me_id,
        BCE03B = me_name,
        RowVersion = VFK1.RowVersion + 1
    FROM cv_audit t
    WHERE VFK1.VFK01 = t.id;

    DROP TABLE cv_audit;

    -- The document's key, committed with its work.
    IF key IS NOT NULL THEN
        INSERT INTO cv_save_keys (save_key, procedure_name, login, saved_at, doc_hash)
        VALUES (key, 'CvDocMedApply_VFK1_Edit', suser_sname(), localtimestamp(0), hash);
    END IF;
END $$;
